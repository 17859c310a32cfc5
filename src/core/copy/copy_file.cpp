#include "core/copy/copy_file.h"

#include <array>
#include <optional>

#include "core/copy/progress_scale.h"
#include "platform/file.h"
#include "platform/io_error.h"

namespace tressel::core {

using platform::File;
using platform::IoError;

CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress) {
  File input = File::OpenExisting(source);
  std::optional<File> output = File::CreateAlways(destination, input.GetStatus().identity);

  const std::int64_t size = input.GetStatus().size;
  const ProgressScale scale(size);
  file_progress.SetMinimum(0);
  file_progress.SetMaximum(scale.Maximum());
  file_progress.SetPosition(0);

  if (!output) {
    file_progress.SetPosition(scale.Maximum());
    input.Close();
    return CopyOutcome::kSkippedSameFile;
  }

  try {
    std::array<std::byte, kCopyBlockSize> block;
    std::int64_t remaining = size;
    std::int64_t copied = 0;
    while (remaining > 0) {
      // Always a whole block, even near the end: a source that grew meanwhile
      // still yields at least `size` bytes.
      const std::size_t n = input.Read(block);
      if (n == 0) {
        throw IoError(platform::kErrorEndedEarly, source + " ended before its size was read");
      }
      remaining -= static_cast<std::int64_t>(n);
      output->Write(std::span(block).first(n));
      copied += static_cast<std::int64_t>(n);
      file_progress.SetPosition(scale.PositionFor(copied));
    }
    input.Close();
    output->Close();
  } catch (...) {
    // Take back the half-written copy, but only the file this call wrote: by its
    // identity, so that a device such as /dev/full or a file put there meanwhile
    // stays.
    try {
      const platform::FileIdentity written = output->GetStatus().identity;
      output.reset();
      platform::RemoveFileIfSame(destination, written);
    } catch (...) {
    }
    throw;
  }
  return CopyOutcome::kCopied;
}

}  // namespace tressel::core
