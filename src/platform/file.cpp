/*
 * Holds the file-layer steps that need no system call of their own: matching a file against those
 * to be kept, turning an entry's type into a refusal, and taking back an unfinished file. It also
 * keeps the process-wide close hook, which InjectedCloseFailure consults.
 */
#include <algorithm>
#include <atomic>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/io_error.h"

namespace tressel::platform {

namespace {

std::atomic<CloseFailureHook> close_failure_hook{nullptr};

}  // namespace

bool KeptFiles::Contains(const FileIdentity& identity) const {
  // The binary search relies on the list being in ascending order; in an unsorted one a kept file
  // could be missed.
  return (one && *one == identity) || std::binary_search(sorted.begin(), sorted.end(), identity);
}

void SetCloseFailureHookForTesting(CloseFailureHook hook) noexcept {
  close_failure_hook.store(hook);
}

namespace internal {

int InjectedCloseFailure(const std::string& path) noexcept {
  // Loaded once, so that clearing the hook meanwhile cannot turn the call below into one through
  // null.
  const CloseFailureHook hook = close_failure_hook.load(std::memory_order_relaxed);
  return hook != nullptr ? hook(path) : 0;
}

void RefuseUnlessRegular(EntryType type, const std::string& path) {
  constexpr std::string_view kNothingWritten = ", not a regular file; nothing written";
  switch (type) {
    case EntryType::kRegularFile:
      return;
    case EntryType::kFolder:
      throw IoError(kErrorIsFolder, path);
    case EntryType::kLink:
      throw IoError(kErrorIsLink, path,
                    "is a symbolic link, which is never followed; nothing written");
    case EntryType::kFifo:
      throw IoError(kErrorNotRegularFile, path, "is a FIFO" + std::string(kNothingWritten));
    case EntryType::kSocket:
      throw IoError(kErrorNotRegularFile, path, "is a socket" + std::string(kNothingWritten));
    case EntryType::kCharacterDevice:
      throw IoError(kErrorNotRegularFile, path,
                    "is a character device" + std::string(kNothingWritten));
    case EntryType::kBlockDevice:
      throw IoError(kErrorNotRegularFile, path, "is a block device" + std::string(kNothingWritten));
    case EntryType::kOther:
      break;
  }
  throw IoError(kErrorNotRegularFile, path, "is" + std::string(kNothingWritten));
}

}  // namespace internal

void TakeBackCreated(std::optional<File::Created>& created, const Folder& folder,
                     std::string_view name) noexcept {
  if (!created) {
    return;
  }
  // The identity is copied out first because reset() destroys it along with the File, whose
  // destructor closes the handle. Removal comes last and compares identities, so another file that
  // has taken the name stays.
  const FileIdentity written = created->identity;
  created.reset();
  folder.RemoveFileIfSame(name, written);
}

}  // namespace tressel::platform
