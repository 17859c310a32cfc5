/*
 * Copies one file through a fixed block buffer, moving the progress bar after each block. The
 * source is opened before the destination is touched, so a source that cannot be opened costs the
 * destination nothing. The copy then runs until the size read after both opens is covered. The
 * shorter overload lends the longer one a context that lasts for that single call.
 */
#include "core/copy/copy_file.h"

#include <array>
#include <optional>

#include "core/copy/progress_scale.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"

namespace tressel::core {

using platform::File;
using platform::IoError;

CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress) {
  CopyContext context;
  return CopyFile(source, destination, file_progress, context);
}

CopyOutcome CopyFile(const std::string& source, const std::string& destination,
                     ProgressIndicator& file_progress, CopyContext& context) {
  File input = File::OpenExisting(source);
  const File::Status source_status = input.GetStatus();
  if (platform::Utf16Length(destination) > platform::kMaxPathUnits) {
    throw IoError(platform::kErrorPathTooLong, destination, "path too long");
  }
  // The context owns this folder, and the cleanup below still uses it, so nothing in between may
  // ask the context for another one.
  const platform::Folder& folder = context.FolderOf(destination);
  const std::string_view name = platform::FileNameOf(destination);
  std::optional<File::Created> output =
      File::CreateIn(folder, name, destination,
                     {source_status.permissions, context.KeptWith(source_status.identity)});

  // Size is taken once both files are open.
  const std::int64_t size = input.GetStatus().size;
  const ProgressScale scale(size);
  file_progress.SetMinimum(0);
  file_progress.SetMaximum(scale.Maximum());
  file_progress.SetPosition(0);

  // No output means the destination is one of the kept files. The bar is still filled, so a skip
  // ends like a finished copy.
  if (!output) {
    file_progress.SetPosition(scale.Maximum());
    input.Close();
    return CopyOutcome::kSkippedSameFile;
  }

  try {
    std::array<std::byte, kCopyBlockSize> block;
    std::int64_t remaining = size;
    std::int64_t copied = 0;
    // For a size of 20000, `remaining` goes 20000, 11806, 3612, 0. If the source grew, the last
    // read may bring 8194 bytes and leave -4582, so the test is for above zero and the count is
    // signed.
    while (remaining > 0) {
      // Always a whole block, even near the end: a source that grew meanwhile
      // still yields at least `size` bytes.
      const std::size_t n = input.Read(block);
      if (n == 0) {
        throw IoError(platform::kErrorEndedEarly, source + " ended before its size was read");
      }
      remaining -= static_cast<std::int64_t>(n);
      output->file.Write(std::span(block).first(n));
      copied += static_cast<std::int64_t>(n);
      file_progress.SetPosition(scale.PositionFor(copied));
    }
    input.Close();
    output->file.Close();
  } catch (...) {
    // Take back the half-written copy, and only the file this call wrote.
    platform::TakeBackCreated(output, folder, name);
    throw;
  }
  return CopyOutcome::kCopied;
}

}  // namespace tressel::core
