#pragma once

#include <cstddef>
#include <string>

#include "core/copy/progress_indicator.h"

namespace tressel::core {

// Bytes moved per read and write.
inline constexpr std::size_t kCopyBlockSize = 8194;

enum class CopyOutcome {
  kCopied,
  // The destination is the source itself (another spelling, a hard link):
  // nothing was written and the source is unchanged.
  kSkippedSameFile,
};

// Copies the bytes of `source` to `destination` in blocks of kCopyBlockSize,
// creating the destination or emptying the file there, and drives `file_progress`
// from 0 to the source's size. Throws platform::IoError on failure, after closing
// both files and removing the destination it had created or emptied.
CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress);

}  // namespace tressel::core
