#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "cli/terminal_progress.h"
#include "core/copy/copy_context.h"
#include "core/copy/copy_file.h"
#include "core/copy/copy_run.h"
#include "core/listing/collect_subfolders.h"
#include "core/listing/listed_folders.h"
#include "core/listing/memory_folder_list.h"
#include "platform/directory.h"
#include "platform/io_error.h"
#include "platform/path_text.h"

namespace tressel::cli {

namespace {

// The listing text exactly as the window builds it from a chosen folder.
std::string ListingText(const std::string& folder) {
  return folder + platform::kSeparator;
}

// Hears what the listing says besides its entries: prints a warning line for each
// subfolder that was not read, keeps the reason when FOLDER itself could not be read,
// and hands each folder's identity on to `listed` when one is given.
class ListingReport final : public core::ListingObserver {
 public:
  ListingReport(const std::string& folder, std::FILE* err, core::ListedFolders* listed)
      : listing_text_(ListingText(folder)), err_(err), listed_(listed) {}

  void Listed(std::string_view entry, const platform::FileIdentity& identity) override {
    if (listed_ != nullptr) {
      listed_->Listed(entry, identity);
    }
  }

  void NotRead(std::string_view path, int code) override {
    if (path == listing_text_) {
      folder_error_ = code;
      return;
    }
    ++warnings_;
    std::string message = "warning: " + std::string(path) + ": ";
    if (code == platform::kErrorPathTooLong) {
      message += "path too long; nothing below it is listed";
    } else if (code == platform::kErrorFolderReplaced) {
      message += "moved while it was being listed; the rest of it is not listed";
    } else {
      message +=
          "cannot be read (" + platform::SystemErrorText(code) + "); nothing below it is listed";
    }
    Complain(err_, message);
  }

  // The reason FOLDER itself could not be read, if it could not.
  std::optional<int> folder_error() const { return folder_error_; }
  long long warnings() const { return warnings_; }

 private:
  std::string listing_text_;
  std::FILE* err_;
  core::ListedFolders* listed_;
  std::optional<int> folder_error_;
  long long warnings_ = 0;
};

void Collect(const std::string& folder, core::FolderListTarget& target, ListingReport& report) {
  core::CollectSubfolders(ListingText(folder), core::kFolderListingFilter, target,
                          /*store_full_paths=*/true, /*walk_subfolders=*/true, /*max_depth=*/0,
                          &report);
}

// The line that says FOLDER itself could not be read.
std::string UnreadableFolder(const std::string& folder, int code, const char* consequence) {
  return folder + ": cannot be read: " + platform::SystemErrorText(code) + "; " + consequence;
}

std::optional<std::string> FolderProblem(const std::string& folder) {
  if (!platform::IsExistingFolder(folder)) {
    return folder + ": names no folder";
  }
  return std::nullopt;
}

class WriteFailure : public std::runtime_error {
 public:
  explicit WriteFailure(int code)
      : std::runtime_error(std::string("cannot write the list: ") + std::strerror(code)) {}
};

// Prints each entry as the listing appends it, so that nothing is held.
class PrintedFolderList final : public core::FolderListTarget {
 public:
  explicit PrintedFolderList(std::FILE* out) : out_(out) {}

  void Clear() override {}
  void Append(std::string entry) override {
    entry += '\n';
    if (std::fwrite(entry.data(), 1, entry.size(), out_) != entry.size()) {
      throw WriteFailure(errno);
    }
  }

 private:
  std::FILE* out_;
};

// Flushes `out` and names the failure of any write to it.
bool Finish(std::FILE* out, std::FILE* err) {
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Complain(err, std::string("cannot write the output: ") + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

void Complain(std::FILE* err, const std::string& message) {
  std::fprintf(err, "tressel-copy: %s\n", message.c_str());
}

int ListCommand(const std::string& folder, const Console& console) {
  if (const auto problem = FolderProblem(folder)) {
    Complain(console.err, *problem);
    return kExitUsage;
  }
  PrintedFolderList printed(console.out);
  ListingReport report(folder, console.err, nullptr);
  try {
    Collect(folder, printed, report);
  } catch (const std::exception& error) {
    Complain(console.err, error.what());
    return kExitFailure;
  }
  if (const auto code = report.folder_error()) {
    Complain(console.err, UnreadableFolder(folder, *code, "nothing listed"));
    return kExitFailure;
  }
  const bool written = Finish(console.out, console.err);
  return written && report.warnings() == 0 ? kExitSuccess : kExitFailure;
}

int CopyCommand(const std::string& folder, const std::vector<std::string>& files,
                const Console& console) {
  if (const auto problem = FolderProblem(folder)) {
    Complain(console.err, *problem + "; nothing copied");
    return kExitUsage;
  }
  core::MemoryFolderList folders;
  core::ListedFolders listed;
  ListingReport report(folder, console.err, &listed);
  try {
    Collect(folder, folders, report);
  } catch (const std::exception& error) {
    Complain(console.err, error.what());
    return kExitFailure;
  }
  if (const auto code = report.folder_error()) {
    Complain(console.err, UnreadableFolder(folder, *code, "nothing copied"));
    return kExitFailure;
  }
  if (folders.Count() == 0) {
    Complain(console.err, folder + ": no visible subfolders; nothing copied");
    return kExitUsage;
  }

  // Sizes for the progress line only; the copy itself reads each file afresh.
  std::vector<std::int64_t> sizes;
  for (const std::string& file : files) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(file, ignored);
    sizes.push_back(ignored ? 0 : static_cast<std::int64_t>(size));
  }

  TerminalProgress terminal(console.err);
  NoProgress silent;
  core::ProgressIndicator& progress =
      console.progress ? static_cast<core::ProgressIndicator&>(terminal) : silent;
  // The same engine as the window's run: each folder opened once, checked against
  // what the listing saw, and no FILE ever written over by another.
  core::CopyContext context(&listed);
  context.ProtectSources(files);
  long long copied = 0;
  long long skipped = 0;
  long long failed = 0;
  const int count = folders.Count();
  for (int i = 0; i < count; ++i) {
    const std::string entry = folders.EntryAt(i);
    for (std::size_t j = 0; j < files.size(); ++j) {
      const std::string destination = core::DestinationPath(entry, files[j]);
      if (console.progress) {
        terminal.StartFile(i + 1, count, sizes[j]);
      }
      try {
        if (core::CopyFile(files[j], destination, progress, context) ==
            core::CopyOutcome::kCopied) {
          ++copied;
        } else {
          ++skipped;
        }
      } catch (const std::exception& error) {
        ++failed;
        terminal.Erase();
        Complain(console.err,
                 "cannot copy " + files[j] + " to " + destination + ": " + error.what());
      }
    }
  }
  terminal.Erase();

  std::fprintf(console.out, "%lld copies made, %lld skipped as the same file, %lld failed", copied,
               skipped, failed);
  if (report.warnings() != 0) {
    std::fprintf(console.out, ", %lld %s not read", report.warnings(),
                 report.warnings() == 1 ? "folder" : "folders");
  }
  std::fputc('\n', console.out);
  if (!Finish(console.out, console.err)) {
    return kExitFailure;
  }
  return failed == 0 && report.warnings() == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tressel::cli
