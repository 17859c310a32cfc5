#include "core/copy/fast_copy.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/copy/progress_scale.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"

namespace tressel::core {

using platform::File;
using platform::IoError;

namespace {

void CheckLength(const std::string& destination) {
  if (platform::Utf16Length(destination) > platform::kMaxPathUnits) {
    throw IoError(platform::kErrorPathTooLong, destination);
  }
}

// The refusal a destination name gets when something other than a regular file is
// there, as the file layer words it.
void RefuseUnlessRegular(const platform::EntryStatus& status, const std::string& destination) {
  switch (status.type) {
    case platform::EntryType::kRegularFile:
      return;
    case platform::EntryType::kFolder:
      throw IoError(platform::kErrorIsFolder, destination);
    case platform::EntryType::kLink:
      throw IoError(platform::kErrorIsLink, destination,
                    "is a symbolic link, which is never followed; nothing written");
    default:
      throw IoError(platform::kErrorNotRegularFile, destination,
                    "is not a regular file; nothing written");
  }
}

// Cuts off what an older, longer file had beyond the copy's `length` bytes; a
// shorter one was extended by the writes already, and a new one is exact.
void CutToLength(File::Created& written, std::int64_t length) {
  if (written.length > length) {
    written.file.SetLength(length);
  }
}

}  // namespace

const FastCopy::HeldSource* FastCopy::Held(const std::string& source) {
  for (const HeldSource* held : held_here_) {
    if (held->path == source) {
      return held;
    }
  }
  const HeldSource* held = shared_.Find(source);
  if (held != nullptr) {
    held_here_.push_back(held);
  }
  return held;
}

void FastCopy::Note(const platform::File& written, const platform::FileIdentity& identity) {
  if constexpr (platform::FileSystemFlush::kOncePerFileSystem) {
    if (std::find(noted_devices_.begin(), noted_devices_.end(), identity.device) !=
        noted_devices_.end()) {
      return;
    }
    noted_devices_.push_back(identity.device);
  }
  shared_.Note(written, identity);
}

CopyOutcome FastCopy::Copy(const std::string& source, const std::string& destination,
                           ProgressIndicator& file_progress, CopyContext& context) {
  std::optional<File> input;
  const HeldSource* held = Held(source);
  File::Status source_status;
  if (held != nullptr) {
    source_status.identity = held->identity;
    source_status.permissions = held->permissions;
    source_status.size = std::ssize(held->bytes);
  } else {
    input = File::OpenForReading(source);
    source_status = input->GetStatus();
    if (static_cast<std::uint64_t>(source_status.size) <= kHeldSourceLimit &&
        shared_.HasRoomFor(static_cast<std::size_t>(source_status.size))) {
      // Read to its end, whatever size it has by now; a file that grew past the
      // limit meanwhile is copied as any other.
      std::vector<std::byte> bytes(kHeldSourceLimit + 1);
      std::size_t filled = 0;
      for (std::size_t n;
           filled < bytes.size() && (n = input->Read(std::span(bytes).subspan(filled))) != 0;) {
        filled += n;
      }
      if (filled <= kHeldSourceLimit) {
        bytes.resize(filled);
        bytes.shrink_to_fit();
        held = shared_.Hold(
            {source, source_status.identity, source_status.permissions, std::move(bytes)});
        if (held != nullptr) {
          held_here_.push_back(held);
        }
      }
      if (held != nullptr) {
        // Another copy's reading of it may have come first: that one is written.
        source_status.identity = held->identity;
        source_status.permissions = held->permissions;
        source_status.size = std::ssize(held->bytes);
        input->Close();
        input.reset();
      } else {
        input = File::OpenForReading(source);
        source_status = input->GetStatus();
      }
    }
  }
  CheckLength(destination);
  const platform::Folder& folder = context.FolderOf(destination);
  const std::string_view name = platform::FileNameOf(destination);
  const platform::KeptFiles kept = context.KeptWith(source_status.identity);

  std::optional<SharedBlocks::Loan> turn;
  if (input && source_status.size >= kLargeCopySize) {
    if (SharedBlocks* turns = shared_.LargeCopyTurns()) {
      turn.emplace(turns->Borrow());
      if (options_.stop_requested && options_.stop_requested()) {
        throw IoError(EINTR, destination, "interrupted before it began; nothing written");
      }
    }
  }

  std::optional<File::Created> output;
  if (options_.keep_existing) {
    if (const std::optional<platform::EntryStatus> status = folder.StatusOf(name)) {
      return status->type == platform::EntryType::kRegularFile && kept.Contains(status->identity)
                 ? CopyOutcome::kSkippedSameFile
                 : CopyOutcome::kSkippedExisting;
    }
    output = File::CreateNewIn(folder, name, destination, source_status.permissions);
    if (!output) {
      return CopyOutcome::kSkippedExisting;  // it came meanwhile
    }
  } else {
    output = File::CreateIn(
        folder, name, destination,
        {.permissions = source_status.permissions, .keep = kept, .empty_existing = false});
    if (!output) {
      return CopyOutcome::kSkippedSameFile;
    }
  }

  try {
    if (held != nullptr) {
      file_progress.SetMinimum(0);
      file_progress.SetMaximum(static_cast<std::int32_t>(held->bytes.size()));
      file_progress.SetPosition(0);
      output->file.Write(held->bytes);
      CutToLength(*output, std::ssize(held->bytes));
      if (options_.flush) {
        Note(output->file, output->identity);
      }
      output->file.Close();
      file_progress.SetPosition(static_cast<std::int32_t>(held->bytes.size()));
      return CopyOutcome::kCopied;
    }
    // Size is taken once both files are open; exactly that many bytes are copied.
    const std::int64_t size = input->GetStatus().size;
    const ProgressScale scale(size);
    file_progress.SetMinimum(0);
    file_progress.SetMaximum(scale.Maximum());
    file_progress.SetPosition(0);
    bool in_system = true;
    std::int64_t copied = 0;
    while (copied < size) {
      if (options_.stop_requested && options_.stop_requested()) {
        throw IoError(EINTR, destination, "interrupted; the unfinished copy is removed");
      }
      const std::int64_t left = size - copied;
      std::optional<std::size_t> moved;
      if (in_system) {
        moved = input->CopyTo(output->file, static_cast<std::size_t>(std::min<std::int64_t>(
                                                left, static_cast<std::int64_t>(kFastCopyChunk))));
        in_system = moved.has_value();
      }
      if (!moved) {
        if (!turn && block_.empty()) {
          block_.resize(std::max<std::size_t>(options_.fallback_block, 1));
        }
        const std::span<std::byte> block = turn ? turn->bytes() : std::span(block_);
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(block)));
        const std::size_t n = input->Read(block.first(want));
        output->file.Write(block.first(n));
        moved = n;
      }
      if (*moved == 0) {
        throw IoError(platform::kErrorEndedEarly, source + " ended before its size was read");
      }
      copied += static_cast<std::int64_t>(*moved);
      file_progress.SetPosition(scale.PositionFor(copied));
    }
    CutToLength(*output, size);
    if (options_.flush) {
      Note(output->file, output->identity);
    }
    input->Close();
    output->file.Close();
  } catch (...) {
    // Take back the half-written copy, and only the file this call wrote.
    platform::TakeBackCreated(output, folder, name);
    throw;
  }
  return CopyOutcome::kCopied;
}

void FastCopy::Finish() {
  if (options_.flush) {
    shared_.Flush();
  }
}

CopyOutcome DryRunCopy::Copy(const std::string& source, const std::string& destination,
                             ProgressIndicator& file_progress, CopyContext& context) {
  File input = File::OpenForReading(source);
  const File::Status source_status = input.GetStatus();
  input.Close();
  CheckLength(destination);
  const platform::Folder& folder = context.FolderOf(destination);
  file_progress.SetMinimum(0);
  file_progress.SetMaximum(0);
  file_progress.SetPosition(0);
  if (const std::optional<platform::EntryStatus> status =
          folder.StatusOf(platform::FileNameOf(destination))) {
    if (keep_existing_ && !context.KeptWith(source_status.identity).Contains(status->identity)) {
      return CopyOutcome::kSkippedExisting;
    }
    RefuseUnlessRegular(*status, destination);
    if (context.KeptWith(source_status.identity).Contains(status->identity)) {
      return CopyOutcome::kSkippedSameFile;
    }
  }
  return CopyOutcome::kCopied;
}

}  // namespace tressel::core
