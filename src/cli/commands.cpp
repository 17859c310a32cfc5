#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "cli/copy_report.h"
#include "cli/name_glob.h"
#include "cli/run_record.h"
#include "cli/shown_name.h"
#include "core/copy/copy_run.h"
#include "core/copy/fast_copy.h"
#include "core/copy/open_file_budget.h"
#include "core/copy/parallel_copy_run.h"
#include "core/listing/collect_subfolders.h"
#include "core/listing/list_views.h"
#include "platform/directory.h"
#include "platform/file_system_kind.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "platform/resource_limits.h"

namespace tressel::cli {

namespace {

namespace fs = std::filesystem;

// The FILE arguments as the run reads its sources.
class FileArguments final : public core::SourcePaths {
 public:
  explicit FileArguments(const std::vector<std::string>& files) : files_(files) {}
  int Count() const override { return static_cast<int>(files_.size()); }
  std::string PathAt(int position) const override {
    return files_[static_cast<std::size_t>(position)];
  }

 private:
  const std::vector<std::string>& files_;
};

// The listing text exactly as the window builds it from a chosen folder.
std::string ListingText(const std::string& folder) {
  return folder + platform::kSeparator;
}

// Hears what the listing says besides its entries: prints a warning line for each
// subfolder that was not read, keeps the reason when FOLDER itself could not be read,
// and counts the folders listed.
class ListingReport final : public core::ListingObserver {
 public:
  ListingReport(const Command& command, std::FILE* err, std::function<bool()> stop = {})
      : listing_text_(ListingText(command.folder)),
        excludes_(command.excludes),
        err_(err),
        stop_(std::move(stop)) {}

  bool StopRequested() override { return stop_ && stop_(); }

  bool Excludes(std::string_view name) override {
    for (const std::string& glob : excludes_) {
      if (GlobMatches(glob, name)) {
        return true;
      }
    }
    return false;
  }

  void Listed(std::string_view) override { ++folders_; }

  void NotRead(std::string_view path, int code) override {
    if (path == listing_text_) {
      folder_error_ = code;
      return;
    }
    ++warnings_;
    std::string message = "warning: " + ShownName(path) + ": ";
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
  long long folders() const { return folders_; }

 private:
  std::string listing_text_;
  const std::vector<std::string>& excludes_;
  std::FILE* err_;
  std::function<bool()> stop_;
  std::optional<int> folder_error_;
  long long folders_ = 0;
  long long warnings_ = 0;
};

// Folders filled at once where -j does not say. On a network or FUSE file system
// each create, write and close waits for a round trip, and the server takes many at
// once. On a local disk the copies cost the system's own work, which only the cores
// share: more jobs than cores measured slower there, not faster.
constexpr int kRemoteJobs = 32;
constexpr int kFewestLocalJobs = 2;
constexpr int kMostLocalJobs = 8;
// The fallback's block shrinks with the jobs, down to this, so that memory stays
// bounded whatever -j says. Not below 128 KiB: a FUSE share takes each write as one
// request of at most that, and smaller writes cost a round trip each (a 64 MiB file
// took half as long again at 64 KiB over a 1 ms round trip).
constexpr std::size_t kSmallestFallbackBlock = std::size_t{128} << 10;

// Large copies (core::kLargeCopySize) streaming at once on a network or FUSE share,
// each through a shared block of kFallbackBlock. There the wire's bandwidth, not its
// round trips, holds them, and more at once only split it and cost the server more:
// one 64 MiB file into 20 folders over sshfs took 3.0 s two at a time, 3.2 s one or
// three at a time and 3.9 s twenty at a time, at a 1 ms round trip. Smaller files
// still wait mostly for round trips: 4 MiB files into 110 folders took a quarter
// longer two at a time than with every job at once.
constexpr int kRemoteLargeCopies = 2;
// gvfs's FUSE bridge (a GNOME desktop's SMB and NFS shares) passes each file's writes
// to its backend one at a time, so that there a large copy waits on round trips
// again and more of them at once pay off. One 64 MiB file into 20 folders, at no
// added delay on a busy two-core machine: over SMB 9.0 s two at a time, 7.4 s four,
// 7.6 s eight or sixteen, 7.5 s for xargs -P 64 cp; over NFS 20 to 23 s two at a
// time, 9 to 13 s eight, 7.2 s twenty (every job), 8 to 9 s for xargs -P 16 cp.
constexpr int kGvfsSmbLargeCopies = 8;
constexpr int kGvfsNfsLargeCopies = 0;  // every job streams

// How many large copies stream at once on the share that holds `folder`.
int LargeCopiesOn(const std::string& folder) {
  switch (platform::GvfsShareOf(folder)) {
    case platform::GvfsShare::kSmb:
      return kGvfsSmbLargeCopies;
    case platform::GvfsShare::kNfs:
      return kGvfsNfsLargeCopies;
    default:
      return kRemoteLargeCopies;
  }
}

// How many folders a run fills at once, how many its listing reads ahead of the walk,
// and how many large copies stream at once: as many folders and readers where FOLDER
// is on a network or FUSE file system, no readers elsewhere, and the large copies
// limited on a share only. On a local disk the folders are in memory after the first
// reading, and threads reading ahead only slowed the walk (1.4 s against 1.0 s for
// 111,111 folders on ext4).
struct Depth {
  int jobs;
  int read_ahead;
  int large_copies;                              // 0: no limit
  int open_folders = core::kListingOpenFolders;  // of the walk's path, at once
};

Depth DepthFor(const Command& command) {
  const bool remote =
      platform::KindOfFileSystem(command.folder) == platform::FileSystemKind::kRemote;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int jobs = command.jobs > 0 ? command.jobs
                   : remote         ? kRemoteJobs
                                    : std::clamp(cores, kFewestLocalJobs, kMostLocalJobs);
  return {.jobs = jobs,
          .read_ahead = remote && jobs > 1 ? jobs : 0,
          .large_copies = remote ? LargeCopiesOn(command.folder) : 0};
}

// DepthFor() made to fit the limit on open files, raised first as far as it goes:
// under a tight limit the run does what it does at one job, only with fewer at once.
Depth FittedDepthFor(const Command& command) {
  const Depth depth = DepthFor(command);
  const core::RunDepth fitted = core::FitToOpenFileLimit(
      {.jobs = depth.jobs, .read_ahead = depth.read_ahead, .open_folders = depth.open_folders},
      platform::RaiseOpenFileLimit());
  return {.jobs = fitted.jobs,
          .read_ahead = fitted.read_ahead,
          .large_copies = depth.large_copies,
          .open_folders = fitted.open_folders};
}

// Lists FOLDER into `target` with as many at once as `depth` says, down to the
// command's --max-depth.
void Collect(const Command& command, const Depth& depth, core::FolderListTarget& target,
             ListingReport& report) {
  core::CollectSubfolders(ListingText(command.folder), core::kFolderListingFilter, target,
                          /*store_full_paths=*/true, /*walk_subfolders=*/true, command.max_depth,
                          &report, depth.read_ahead, depth.open_folders);
}

// The line that says FOLDER itself could not be read.
std::string UnreadableFolder(const std::string& folder, int code, const char* consequence) {
  return ShownName(folder) + ": cannot be read: " + platform::SystemErrorText(code) + "; " +
         consequence;
}

std::optional<std::string> FolderProblem(const std::string& folder) {
  if (!platform::IsExistingFolder(folder)) {
    return ShownName(folder) + ": names no folder";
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
  PrintedFolderList(std::FILE* out, char end) : out_(out), end_(end) {}

  void Clear() override {}
  void Append(std::string entry) override {
    entry += end_;
    if (std::fwrite(entry.data(), 1, entry.size(), out_) != entry.size()) {
      throw WriteFailure(errno);
    }
  }

 private:
  std::FILE* out_;
  char end_;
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

int ListCommand(const Command& command, const Console& console) {
  const std::string& folder = command.folder;
  if (const auto problem = FolderProblem(folder)) {
    Complain(console.err, *problem);
    return kExitUsage;
  }
  PrintedFolderList printed(console.out, command.null ? '\0' : '\n');
  ListingReport report(command, console.err);
  try {
    Collect(command, FittedDepthFor(command), printed, report);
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

int CopyCommand(const Command& command, const Console& console,
                const std::function<bool()>& stop_requested) {
  const std::string& folder = command.folder;
  if (const auto problem = FolderProblem(folder)) {
    Complain(console.err, *problem + "; nothing copied");
    return kExitUsage;
  }
  // A FILE that cannot be a source is the command line's fault: refused before any
  // copy. The sizes are for the progress line only; each copy reads its file afresh.
  std::vector<std::int64_t> sizes;
  for (const std::string& file : command.files) {
    std::error_code error;
    const fs::path path = platform::FileSystemPath(file);
    const fs::file_status status = fs::status(path, error);
    std::string problem;
    if (!fs::exists(status)) {
      problem =
          error && error != std::errc::no_such_file_or_directory ? error.message() : "no such file";
    } else if (fs::is_directory(status)) {
      problem = "is a folder, not a file";
    } else if (!fs::is_regular_file(status)) {
      problem = "is not a regular file";
    }
    if (!problem.empty()) {
      Complain(console.err, ShownName(file) + ": " + problem + "; nothing copied");
      return kExitUsage;
    }
    const auto size = fs::file_size(path, error);
    sizes.push_back(error ? 0 : static_cast<std::int64_t>(size));
  }

  // The record's digests are the FILEs' bytes as the run begins.
  std::optional<RunRecord> record;
  if (!command.report.empty()) {
    try {
      record.emplace(command.report, folder, RecordFiles(command.files), [] { return 0LL; });
    } catch (const std::exception& error) {
      Complain(console.err, error.what());
      return kExitFailure;
    }
  }

  const Depth depth = FittedDepthFor(command);
  const int jobs = depth.jobs;
  // A stop ends the listing too: the run is then told as one that ended early.
  ListingReport report(command, console.err, stop_requested);
  // The summary counts the folders not read, known once the listing has ended, before
  // anything is told.
  CopyReport copy_report(console,
                         {.quiet = command.quiet,
                          .dry_run = command.dry_run,
                          .null = command.null,
                          .no_clobber = command.no_clobber,
                          .only_existing = command.only_existing,
                          .update = command.update,
                          .skip_identical = command.skip_identical,
                          .backup = command.backup},
                         std::move(sizes), [&report] { return report.warnings(); });
  if (record) {
    record->CountFoldersNotRead([&report] { return report.warnings(); });
  }
  BothObservers both(copy_report, record ? static_cast<core::CopyObserver&>(*record)
                                         : static_cast<core::CopyObserver&>(copy_report));
  core::CopyObserver& observer = record ? static_cast<core::CopyObserver&>(both) : copy_report;
  core::FastCopyShared shared(core::kHeldSourcesTotal, depth.large_copies, core::kFallbackBlock);
  const core::FastCopyOptions options{
      .keep_existing = command.no_clobber,
      .only_existing = command.only_existing,
      .only_older = command.update,
      .skip_identical = command.skip_identical,
      .backup = command.backup,
      .tell_replaced = record.has_value(),
      .flush = !command.no_sync,
      .stop_requested = stop_requested,
      .fallback_block =
          std::max(core::kFallbackBlock / static_cast<std::size_t>(jobs), kSmallestFallbackBlock)};
  const auto make_method = [&]() -> std::unique_ptr<core::CopyMethod> {
    if (command.dry_run) {
      return std::make_unique<core::DryRunCopy>(options);
    }
    return std::make_unique<core::FastCopy>(options, shared);
  };
  const FileArguments sources(command.files);
  // Copies begin while the listing goes on: on a share their round trips overlap.
  const core::FolderListing listing{
      .folder = ListingText(folder), .list = [&](core::FolderListTarget& target) {
        Collect(command, depth, target, report);
        return !report.folder_error() && (report.folders() > 0 || report.StopRequested());
      }};
  const auto fewer_workers = [&](int started, const std::string& reason) {
    Complain(console.err, "warning: started " + std::to_string(started) + " of " +
                              std::to_string(jobs) + " jobs: " + reason);
  };
  std::optional<core::CopyTally> run;
  try {
    run = core::ListAndCopyInParallel({sources, make_method, jobs, observer,
                                       copy_report.file_progress(), stop_requested, fewer_workers},
                                      listing);
  } catch (const std::exception& error) {
    Complain(console.err, error.what());
    return kExitFailure;
  }
  if (!run) {
    if (const auto code = report.folder_error()) {
      Complain(console.err, UnreadableFolder(folder, *code, "nothing copied"));
      return kExitFailure;
    }
    Complain(console.err, ShownName(folder) + ": no visible subfolders; nothing copied");
    return kExitUsage;
  }

  if (!Finish(console.out, console.err)) {
    return kExitFailure;
  }
  if (record && !record->written()) {
    Complain(console.err, ShownName(command.report) + ": the report could not be written whole");
    return kExitFailure;
  }
  return !copy_report.failed() && report.warnings() == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tressel::cli
