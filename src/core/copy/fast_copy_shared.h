#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/copy/shared_blocks.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/file_system_flush.h"

namespace tressel::core {

// What the fast copies of one run share, whichever thread makes them: the small
// sources read once and held in memory, the turns of the large copies, and the file
// systems to flush at the end. Every member may be called from several threads at once.
class FastCopyShared {
 public:
  // A small source as it was read at its first copy.
  struct HeldSource {
    std::string path;
    platform::FileIdentity identity;
    std::uint32_t permissions;
    std::vector<std::byte> bytes;
    std::int64_t modified_ns = 0;  // when its content last changed, as it was read
  };

  // `held_limit`: how many bytes of sources may be held in all. `large_copies`: how
  // many large copies stream at once, each through a shared block of `large_block`
  // bytes; 0 for no limit, each copy then using a block of its own.
  explicit FastCopyShared(std::size_t held_limit, int large_copies = 0,
                          std::size_t large_block = 0);

  // The held source read from `path`, or nullptr. A held source stays where it is
  // until this object ends.
  const HeldSource* Find(const std::string& path) const;
  // Holds `source` if it fits in what is left of the limit, and returns the one held
  // under its path (another thread's, when it came first); nullptr when it did not fit.
  const HeldSource* Hold(HeldSource source);
  // Whether `size` more bytes would fit now.
  bool HasRoomFor(std::size_t size) const;

  // The blocks that large copies take turns on, or nullptr where they need none.
  SharedBlocks* LargeCopyTurns() { return large_copy_turns_ ? &*large_copy_turns_ : nullptr; }

  // Notes the file system of `written` for the flush (FileSystemFlush::Note).
  void Note(const platform::File& written, const platform::FileIdentity& identity);
  // Flushes every file system noted so far, once each (FileSystemFlush::Flush).
  void Flush();

 private:
  const HeldSource* FindLocked(const std::string& path) const;

  mutable std::mutex mutex_;
  const std::size_t held_limit_;
  std::deque<HeldSource> held_;  // a deque keeps each element in place as it grows
  std::size_t held_bytes_ = 0;
  platform::FileSystemFlush written_;
  std::optional<SharedBlocks> large_copy_turns_;
};

}  // namespace tressel::core
