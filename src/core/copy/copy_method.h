#pragma once

#include <string>

#include "core/copy/copy_context.h"
#include "core/copy/copy_file.h"
#include "core/copy/progress_indicator.h"

namespace tressel::core {

// How a run makes one copy: the window's block copy, the command line's fast copy,
// or a dry run that only says what would happen.
class CopyMethod {
 public:
  virtual ~CopyMethod() = default;

  // Copies `source` to `destination` with the safety rules of CopyFile(): opened
  // relative to its folder through `context`, never through a link, only a regular
  // file, never a source of the run. Throws platform::IoError on failure, having
  // removed any destination it had begun to write.
  virtual CopyOutcome Copy(const std::string& source, const std::string& destination,
                           ProgressIndicator& file_progress, CopyContext& context) = 0;

  // Once, after the last copy: whatever the copies left to do. Throws IoError.
  virtual void Finish() {}
};

// The window's copy: CopyFile() as it is, block by block, the destination emptied
// first.
class BlockCopy final : public CopyMethod {
 public:
  CopyOutcome Copy(const std::string& source, const std::string& destination,
                   ProgressIndicator& file_progress, CopyContext& context) override {
    return CopyFile(source, destination, file_progress, context);
  }
};

}  // namespace tressel::core
