#pragma once

#include <cstddef>
#include <string>

#include "core/copy/copy_context.h"
#include "core/copy/progress_indicator.h"

namespace tressel::core {

// Bytes moved per read and write.
inline constexpr std::size_t kCopyBlockSize = 8194;

enum class CopyOutcome {
  kCopied,
  // The destination is the source itself or another source of the run (another
  // spelling, a hard link): nothing was written and the file is unchanged.
  kSkippedSameFile,
  // Something was already under the destination's name and was left as it was.
  kSkippedExisting,
  // A copy written over a file already there, told apart from kCopied only where the
  // method is asked to (tressel-copy's report).
  kReplaced,
  // The file already there was kept under its name and '~' before the new copy was
  // made (tressel-copy's --backup).
  kReplacedKeepingBackup,
  // Nothing was under the destination's name, and the run writes only over what is
  // there (--existing).
  kSkippedAbsent,
  // The file there is not older than the source (--update).
  kSkippedNotOlder,
  // The file there already holds the source's bytes (--skip-identical).
  kSkippedIdentical,
};

// Copies the bytes of `source` to `destination` in blocks of kCopyBlockSize,
// creating the destination or emptying the file there, and drives `file_progress`
// from 0 to the source's size.
//
// The destination is opened relative to its folder (which `context` opens and keeps
// for the next copy), never through a symbolic link, and only as a regular file: a
// link, folder, FIFO, socket or device under its name fails the copy at once, touched
// by nothing. A destination that is a source of the run (see CopyContext) is skipped
// before anything is emptied. A new destination takes the source's permission bits,
// masked by the umask; an existing one keeps its own.
//
// Throws platform::IoError on failure, after closing both files and, when it had
// created or emptied the destination, removing exactly that file (also when its
// close was what failed).
CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress, CopyContext& context);

// The same with a context of its own: only `source` itself is kept.
CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress);

}  // namespace tressel::core
