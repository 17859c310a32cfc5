#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "cli/terminal_progress.h"
#include "core/copy/copy_file.h"
#include "core/copy/copy_run.h"
#include "core/listing/collect_subfolders.h"
#include "core/listing/memory_folder_list.h"
#include "platform/directory.h"
#include "platform/path_text.h"

namespace tressel::cli {

namespace {

// The listing text exactly as the window builds it from a chosen folder.
std::string ListingText(const std::string& folder) {
  return folder + platform::kSeparator;
}

void Collect(const std::string& folder, core::FolderListTarget& target) {
  core::CollectSubfolders(ListingText(folder), core::kFolderListingFilter, target,
                          /*store_full_paths=*/true, /*walk_subfolders=*/true, /*max_depth=*/0);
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
  try {
    Collect(folder, printed);
  } catch (const std::exception& error) {
    Complain(console.err, error.what());
    return kExitFailure;
  }
  return Finish(console.out, console.err) ? kExitSuccess : kExitFailure;
}

int CopyCommand(const std::string& folder, const std::vector<std::string>& files,
                const Console& console) {
  if (const auto problem = FolderProblem(folder)) {
    Complain(console.err, *problem + "; nothing copied");
    return kExitUsage;
  }
  core::MemoryFolderList folders;
  try {
    Collect(folder, folders);
  } catch (const std::exception& error) {
    Complain(console.err, error.what());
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
        if (core::CopyFile(files[j], destination, progress) == core::CopyOutcome::kCopied) {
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

  std::fprintf(console.out, "%lld copies made, %lld skipped as the same file, %lld failed\n",
               copied, skipped, failed);
  if (!Finish(console.out, console.err)) {
    return kExitFailure;
  }
  return failed == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tressel::cli
