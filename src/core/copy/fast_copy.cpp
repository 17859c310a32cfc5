#include "core/copy/fast_copy.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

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

// Reads into `block` until it holds `want` bytes or the file ends; how many it holds.
std::size_t ReadUpTo(File& file, std::span<std::byte> block, std::size_t want) {
  std::size_t filled = 0;
  for (std::size_t n;
       filled < want && (n = file.Read(block.subspan(filled, want - filled))) != 0;) {
    filled += n;
  }
  return filled;
}

// Whether the regular file `name` of `folder`, just looked at and found `size` bytes
// long as the source is, holds exactly the source's bytes: `held` when it is held,
// else read from `source` afresh. Each side is read up to the size it had at the look,
// one read a block where the system gives it whole: a file that changes meanwhile is
// told apart at the next run.
bool HoldsSameBytes(const platform::Folder& folder, std::string_view name,
                    const std::string& destination, std::int64_t size,
                    const FastCopyShared::HeldSource* held, const std::string& source) {
  File there = File::OpenInAfterLook(folder, name, destination);
  // No larger than the file: a small file costs no large allocation, which the system
  // would map and unmap for every copy.
  constexpr std::int64_t kLargestBlock = std::int64_t{256} << 10;
  const auto block_size =
      static_cast<std::size_t>(std::max<std::int64_t>(1, std::min(size, kLargestBlock)));
  std::vector<std::byte> theirs(block_size);
  if (held != nullptr) {
    const std::size_t n = ReadUpTo(there, theirs, held->bytes.size());
    return n == held->bytes.size() &&
           std::equal(held->bytes.begin(), held->bytes.end(), theirs.begin());
  }
  File ours = File::OpenForReading(source);
  std::vector<std::byte> mine(block_size);
  for (std::int64_t left = size; left > 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(mine)));
    const std::size_t a = ReadUpTo(ours, mine, want);
    const std::size_t b = ReadUpTo(there, theirs, want);
    if (a != want || b != want ||
        !std::equal(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(want),
                    theirs.begin())) {
      return false;
    }
    left -= static_cast<std::int64_t>(want);
  }
  return true;
}

// What the options make of `status`, the entry under the destination's name, before
// anything is written: the outcome that ends the copy there, or nullopt to go on.
// Anything but a regular file there fails the copy, as the open would.
std::optional<CopyOutcome> LookBefore(
    const FastCopyOptions& options, const std::optional<platform::EntryStatus>& status,
    const platform::Folder& folder, std::string_view name, const std::string& destination,
    const File::Status& source_status, const platform::KeptFiles& kept,
    const FastCopyShared::HeldSource* held, const std::string& source) {
  if (!status) {
    return options.only_existing ? std::optional(CopyOutcome::kSkippedAbsent) : std::nullopt;
  }
  RefuseUnlessRegular(*status, destination);
  if (kept.Contains(status->identity)) {
    return CopyOutcome::kSkippedSameFile;
  }
  if (options.only_older && !OlderThan(status->modified_ns, source_status.modified_ns)) {
    return CopyOutcome::kSkippedNotOlder;
  }
  if (options.skip_identical && status->size == source_status.size &&
      HoldsSameBytes(folder, name, destination, status->size, held, source)) {
    return CopyOutcome::kSkippedIdentical;
  }
  return std::nullopt;
}

// Keeps the regular file `name` of `folder` as BackupName(name), through the folder:
// the entry itself is moved, nothing followed. Only a regular file already under the
// backup's name is replaced, and never one of `kept`; anything else there fails the
// copy, untouched.
void KeepBackup(const platform::Folder& folder, std::string_view name,
                const std::string& destination, const platform::KeptFiles& kept) {
  const std::string backup = BackupName(name);
  const std::string shown = destination + "~";
  if (const std::optional<platform::EntryStatus> there = folder.StatusOf(backup)) {
    if (there->type != platform::EntryType::kRegularFile) {
      RefuseUnlessRegular(*there, shown);
    }
    if (kept.Contains(there->identity)) {
      throw IoError(platform::kErrorNotRegularFile, shown,
                    "is one of the FILEs, which a backup never replaces; nothing written");
    }
  }
  folder.MoveEntry(name, backup, /*replace=*/true, shown);
}

// Puts the backup of a copy that failed back under its name, unless something has
// taken the name meanwhile. Never throws: the backup stays where it is then.
void PutBackupBack(const platform::Folder& folder, std::string_view name,
                   const std::string& destination) noexcept {
  try {
    folder.MoveEntry(BackupName(name), name, /*replace=*/false, destination);
  } catch (...) {
  }
}

bool Looks(const FastCopyOptions& options) {
  return options.only_existing || options.only_older || options.skip_identical || options.backup;
}

}  // namespace

std::string BackupName(std::string_view name) {
  std::string backup(name);
  backup += '~';
  return backup;
}

bool OlderThan(std::int64_t destination_ns, std::int64_t source_ns) {
  for (const std::int64_t unit : {std::int64_t{1'000'000'000}, std::int64_t{1'000'000},
                                  std::int64_t{1'000}, std::int64_t{100}}) {
    if (destination_ns % unit == 0) {
      const std::int64_t below = ((source_ns % unit) + unit) % unit;
      return destination_ns < source_ns - below;
    }
  }
  return destination_ns < source_ns;
}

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
    source_status.modified_ns = held->modified_ns;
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
        held = shared_.Hold({source, source_status.identity, source_status.permissions,
                             std::move(bytes), source_status.modified_ns});
        if (held != nullptr) {
          held_here_.push_back(held);
        }
      }
      if (held != nullptr) {
        // Another copy's reading of it may have come first: that one is written.
        source_status.identity = held->identity;
        source_status.permissions = held->permissions;
        source_status.size = std::ssize(held->bytes);
        source_status.modified_ns = held->modified_ns;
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
  bool backed_up = false;
  if (Looks(options_) && !options_.keep_existing) {
    const std::optional<platform::EntryStatus> status = folder.StatusOf(name);
    if (const std::optional<CopyOutcome> outcome = LookBefore(
            options_, status, folder, name, destination, source_status, kept, held, source)) {
      return *outcome;
    }
    if (status && options_.backup) {
      KeepBackup(folder, name, destination, kept);
      backed_up = true;
      output = File::CreateNewIn(folder, name, destination, source_status.permissions);
      if (!output) {
        PutBackupBack(folder, name, destination);
        throw IoError(platform::kErrorNotRegularFile, destination,
                      "something took its place while it was being backed up; nothing written");
      }
    } else {
      output = File::CreateIn(
          folder, name, destination,
          {.permissions = source_status.permissions, .keep = kept, .empty_existing = false});
      if (!output) {
        return CopyOutcome::kSkippedSameFile;
      }
      if (options_.only_existing && output->made) {
        // The file there went meanwhile: this run makes no new one.
        platform::TakeBackCreated(output, folder, name);
        return CopyOutcome::kSkippedAbsent;
      }
    }
  } else if (options_.keep_existing) {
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

  const CopyOutcome made = backed_up ? CopyOutcome::kReplacedKeepingBackup
                           : options_.tell_replaced && !output->made ? CopyOutcome::kReplaced
                                                                     : CopyOutcome::kCopied;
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
      return made;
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
    if (backed_up) {
      PutBackupBack(folder, name, destination);
    }
    throw;
  }
  return made;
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
  const bool keep_existing = options_.keep_existing;
  CheckLength(destination);
  const platform::Folder& folder = context.FolderOf(destination);
  file_progress.SetMinimum(0);
  file_progress.SetMaximum(0);
  file_progress.SetPosition(0);
  const std::string_view name = platform::FileNameOf(destination);
  const std::optional<platform::EntryStatus> status = folder.StatusOf(name);
  if (!keep_existing && Looks(options_)) {
    if (const std::optional<CopyOutcome> outcome =
            LookBefore(options_, status, folder, name, destination, source_status,
                       context.KeptWith(source_status.identity), nullptr, source)) {
      return *outcome;
    }
    return status && options_.backup ? CopyOutcome::kReplacedKeepingBackup : CopyOutcome::kCopied;
  }
  if (status) {
    if (keep_existing && !context.KeptWith(source_status.identity).Contains(status->identity)) {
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
