#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/copy/copy_method.h"
#include "core/copy/fast_copy_shared.h"

namespace tressel::core {

// Bytes the system is asked to move at a time: small requests cost more than
// reading and writing.
inline constexpr std::size_t kFastCopyChunk = std::size_t{16} << 20;
// The block of the read-and-write fallback.
inline constexpr std::size_t kFallbackBlock = std::size_t{1} << 20;
// Sources of at least this size take turns where the run has turns for them (see
// FastCopyShared): their bytes, not their round trips, take the time.
inline constexpr std::int64_t kLargeCopySize = std::int64_t{16} << 20;
// Sources up to this size are read once per run and written from memory: for small
// files opening the source again costs more than the copy.
inline constexpr std::size_t kHeldSourceLimit = std::size_t{64} << 10;
// At most this much of them is held.
inline constexpr std::size_t kHeldSourcesTotal = std::size_t{8} << 20;

struct FastCopyOptions {
  // Leave anything already under a destination's name as it is (kSkippedExisting).
  bool keep_existing = false;
  // Write only where a file is already under the destination's name (kSkippedAbsent).
  bool only_existing = false;
  // Write over a file only when it is older than its source (kSkippedNotOlder).
  bool only_older = false;
  // Leave a file that already holds its source's bytes (kSkippedIdentical).
  bool skip_identical = false;
  // Keep the file being replaced under its name and '~' (kReplacedKeepingBackup).
  bool backup = false;
  // Tell a copy written over a file (kReplaced) from a new one (kCopied).
  bool tell_replaced = false;
  // Flush every file system written to once, in Finish().
  bool flush = true;
  // Asked between chunks; true abandons the copy in progress, which is removed.
  std::function<bool()> stop_requested = {};
  // The read-and-write fallback's block: smaller where many copies are in flight.
  std::size_t fallback_block = kFallbackBlock;
};

// The command line's copy. The source is opened for reading only; a small one is
// read once per run and its bytes written from memory to every destination. An existing
// destination is written over from its start and then cut to the source's length,
// never emptied first; the bytes move inside the system in large chunks where it
// can, by reading and writing large blocks where it cannot. The safety rules are
// CopyFile()'s, and a copy that fails once its destination is open removes that
// destination: its old content was being replaced.
//
// Copies on several threads each have a FastCopy of their own over one FastCopyShared,
// which holds the small sources once for all, gives the large copies their turns, and
// flushes each file system once. A large copy waits for its turn before its destination
// is opened, so that a copy waiting leaves nothing behind.
class FastCopy final : public CopyMethod {
 public:
  explicit FastCopy(FastCopyOptions options)
      : options_(std::move(options)),
        own_(std::make_unique<FastCopyShared>(kHeldSourcesTotal)),
        shared_(*own_) {}
  // `shared` must outlive this copy.
  FastCopy(FastCopyOptions options, FastCopyShared& shared)
      : options_(std::move(options)), shared_(shared) {}

  CopyOutcome Copy(const std::string& source, const std::string& destination,
                   ProgressIndicator& file_progress, CopyContext& context) override;
  // Flushes what was written, unless the options say not to: everything the copies
  // over the same FastCopyShared wrote.
  void Finish() override;

 private:
  using HeldSource = FastCopyShared::HeldSource;

  // The held source of `source`, looked up in this copy's own list before the
  // shared one, whose lock the copies would otherwise take turns on.
  const HeldSource* Held(const std::string& source);
  // Notes `written` for the flush, each file system once per copy method where that
  // is enough: the shared flush's lock is then taken once, not once a copy.
  void Note(const platform::File& written, const platform::FileIdentity& identity);

  FastCopyOptions options_;
  std::unique_ptr<FastCopyShared> own_;  // when no other is given
  FastCopyShared& shared_;
  std::vector<const HeldSource*> held_here_;
  std::vector<std::uint64_t> noted_devices_;
  std::vector<std::byte> block_;  // the fallback's, taken on first need
};

// A copy that writes nothing: it checks what a FastCopy with the same `keep_existing`
// would do with the destination as it is now, and says so. It fails where the
// destination's folder cannot be opened or something other than a regular file is
// under its name, and where the source cannot be opened for reading.
class DryRunCopy final : public CopyMethod {
 public:
  explicit DryRunCopy(bool keep_existing) { options_.keep_existing = keep_existing; }
  // What a FastCopy with these options would do; only the choices among them count.
  explicit DryRunCopy(FastCopyOptions options) : options_(std::move(options)) {}

  CopyOutcome Copy(const std::string& source, const std::string& destination,
                   ProgressIndicator& file_progress, CopyContext& context) override;

 private:
  FastCopyOptions options_;
};

// The name under which --backup keeps the file a copy replaces: `name` and '~'.
std::string BackupName(std::string_view name);

// Whether a file last changed at `destination_ns` is older than one changed at
// `source_ns`, as finely as the destination's file system keeps times: a destination
// time that is a whole number of seconds (or of milliseconds, microseconds, 100 ns)
// is compared with the source's cut to that unit.
bool OlderThan(std::int64_t destination_ns, std::int64_t source_ns);

}  // namespace tressel::core
