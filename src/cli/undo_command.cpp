#include "cli/undo_command.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/json_lines.h"
#include "cli/shown_name.h"
#include "core/copy/content_digest.h"
#include "core/copy/fast_copy.h"
#include "core/threads/thread_start.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace tressel::cli {

namespace {

// One copy of the report that the undo may take back.
struct RecordedCopy {
  std::string destination;  // below FOLDER, names joined by '/'
  bool backup = false;      // replaced, its old file kept as NAME~
  bool replaced = false;
  std::optional<std::int64_t> bytes;
  std::string digest;  // as written: "xxh3-128:..."
};

// Threads that read a report's lines at once.
constexpr int kReadingJobs = 8;

struct ReadReport {
  std::string folder;
  std::vector<RecordedCopy> copies;
};

// What one line of a report says, read on its own.
struct ReportLine {
  // Why the line cannot be taken: found before its folder is compared (it is no
  // object, it names no folder) or after (a copy without destination or result).
  std::string error_before_folder;
  std::string error_after_folder;
  std::string folder;
  bool totals = false;
  std::optional<RecordedCopy> copy;  // one the undo may take back
};

ReportLine ReadLine(std::string_view text) {
  ReportLine line;
  std::string error;
  const std::optional<JsonObject> object = ParseJsonObject(text, error);
  if (!object) {
    line.error_before_folder = error;
    return line;
  }
  const std::string* object_folder = StringIn(*object, "folder");
  if (object_folder == nullptr || object_folder->empty()) {
    line.error_before_folder = "no \"folder\"";
    return line;
  }
  line.folder = *object_folder;
  if (FlagIn(*object, "totals") == true) {
    line.totals = true;
    return line;
  }
  const std::string* destination = StringIn(*object, "destination");
  const std::string* result = StringIn(*object, "result");
  if (destination == nullptr || result == nullptr) {
    line.error_after_folder = "no \"destination\" or \"result\"";
    return line;
  }
  if (*result == "created" || *result == "replaced") {
    const std::string* digest = StringIn(*object, "digest");
    line.copy = RecordedCopy{*destination, FlagIn(*object, "backup") == true, *result == "replaced",
                             NumberIn(*object, "bytes"), digest ? *digest : std::string()};
  }
  return line;
}

// The lines of `text` as getline() splits it: at each line feed, a last line without
// one counted too.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Reads the whole report, or says why it is refused. Its lines are read on several
// threads (a report of a large run holds a line per copy), then checked in order.
std::optional<ReadReport> ReadWhole(const std::string& path, std::string& problem) {
  const std::optional<std::string> text = platform::ReadWholeFile(path, platform::kAnySize);
  if (!text) {
    problem = "cannot be read";
    return std::nullopt;
  }
  const std::vector<std::string_view> texts = LinesOf(*text);
  std::vector<ReportLine> lines(texts.size());
  constexpr std::size_t kLinesAtATime = 512;
  std::atomic<std::size_t> next{0};
  const auto work = [&](int) {
    for (std::size_t from; (from = next.fetch_add(kLinesAtATime)) < texts.size();) {
      for (std::size_t i = from; i < std::min(texts.size(), from + kLinesAtATime); ++i) {
        lines[i] = ReadLine(texts[i]);
      }
    }
  };
  const int jobs =
      static_cast<int>(std::clamp<std::size_t>(texts.size() / kLinesAtATime, 1, kReadingJobs));
  {
    core::StartedThreads workers = core::StartThreads(jobs, work);
    if (workers.threads.empty()) {
      work(0);  // no thread would start: the calling thread does it all
    }
  }  // every worker has ended here

  ReadReport report;
  bool totals = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ReportLine& line = lines[i];
    // The line's number is written only for a line refused.
    const auto refused = [&problem, i](const std::string& why) {
      problem = "line " + std::to_string(i + 1) + ": " + why;
      return std::nullopt;
    };
    if (totals) {
      return refused("something follows the totals");
    }
    if (!line.error_before_folder.empty()) {
      return refused(line.error_before_folder);
    }
    if (i > 0 && line.folder != lines[0].folder) {
      return refused("another \"folder\" than the lines before");
    }
    if (line.totals) {
      totals = true;
      continue;
    }
    if (!line.error_after_folder.empty()) {
      return refused(line.error_after_folder);
    }
    if (line.copy) {
      report.copies.push_back(std::move(*line.copy));
    }
  }
  if (!totals) {
    problem = "it has no totals at its end: the run's report was cut short";
    return std::nullopt;
  }
  report.folder = std::move(lines[0].folder);
  return report;
}

// The names of `destination`, checked to lie below FOLDER: nothing absolute, no
// "." or "..", no empty name, no separator of this system inside a name.
std::optional<std::vector<std::string_view>> NamesBelow(std::string_view destination) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = destination.find('/', start);
    const std::string_view name = destination.substr(start, end - start);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos ||
        name.find(platform::kSeparator) != std::string_view::npos) {
      return std::nullopt;
    }
#ifdef _WIN32
    if (name.find(':') != std::string_view::npos) {
      return std::nullopt;  // a drive or a stream, not a name
    }
#endif
    names.push_back(name);
    if (end == std::string_view::npos) {
      return names;
    }
    start = end + 1;
  }
}

// Whether the regular file `name` of `folder` holds what the run wrote; its identity
// comes back when it does. `why` says otherwise.
std::optional<platform::FileIdentity> StillTheCopy(const platform::Folder& folder,
                                                   std::string_view name, const std::string& shown,
                                                   const RecordedCopy& copy,
                                                   std::vector<std::byte>& block,
                                                   std::string& why) {
  const std::optional<platform::EntryStatus> status = folder.StatusOf(name);
  if (!status) {
    why = "gone";
    return std::nullopt;
  }
  if (status->type == platform::EntryType::kLink) {
    why = "a link is in the way now";
    return std::nullopt;
  }
  if (status->type != platform::EntryType::kRegularFile) {
    why = "no longer a regular file";
    return std::nullopt;
  }
  if (status->size != *copy.bytes) {
    why = "changed since the run";
    return std::nullopt;
  }
  // The file opened is the file looked at, read to the size it had then: a file that
  // grows meanwhile is being written by someone, and its removal below checks the
  // entry once more.
  platform::File file = platform::File::OpenInAfterLook(folder, name, shown);
  const platform::FileIdentity identity = file.GetStatus().identity;
  std::int64_t size = 0;
  const core::ContentDigest digest = core::DigestOfUpTo(file, *copy.bytes, size, block);
  file.Close();
  if (identity != status->identity || size != *copy.bytes || digest.Text() != copy.digest) {
    why = "changed since the run";
    return std::nullopt;
  }
  return identity;
}

// What became of one copy of the report.
struct TakenBack {
  enum class Kind { kRemoved, kRestored, kLeft };
  Kind kind = Kind::kLeft;
  std::string why;  // for kLeft
};

// Takes back copies, one after another, with folders of its own: one per thread.
class Undoer {
 public:
  Undoer(bool dry_run, const std::string& folder) : dry_run_(dry_run), folder_text_(folder) {}

  TakenBack TakeBack(const RecordedCopy& copy) {
    TakenBack taken;
    const std::string shown = folder_text_ + platform::kSeparator + copy.destination;
    const std::optional<std::vector<std::string_view>> names = NamesBelow(copy.destination);
    if (!names) {
      taken.why = "the report names no file below FOLDER there; not followed";
      return taken;
    }
    if (copy.replaced && !copy.backup) {
      taken.why = "replaced by the run without a backup; nothing to put back";
      return taken;
    }
    if (!copy.bytes || *copy.bytes < 0 || copy.digest.empty()) {
      taken.why = "the report gives no size or digest for it";
      return taken;
    }
    try {
      const platform::Folder& folder = FolderOf(*names);
      const std::string_view name = names->back();
      const std::optional<platform::FileIdentity> identity =
          StillTheCopy(folder, name, shown, copy, block_, taken.why);
      if (!identity) {
        return taken;
      }
      if (!copy.backup) {
        if (!dry_run_ && !folder.RemoveFileIfSame(name, *identity)) {
          taken.why = "changed while it was being taken back, or cannot be removed";
          return taken;
        }
        taken.kind = TakenBack::Kind::kRemoved;
        return taken;
      }
      const std::string backup = core::BackupName(name);
      const std::optional<platform::EntryStatus> kept = folder.StatusOf(backup);
      if (!kept) {
        taken.why = "its backup " + ShownName(backup) + " is gone";
        return taken;
      }
      if (kept->type != platform::EntryType::kRegularFile) {
        taken.why = "its backup " + ShownName(backup) + " is no longer a regular file";
        return taken;
      }
      if (!dry_run_) {
        folder.MoveEntry(backup, name, /*replace=*/true, shown);
      }
      taken.kind = TakenBack::Kind::kRestored;
      return taken;
    } catch (const platform::IoError& error) {
      if (error.code() == platform::kErrorIsLink) {
        taken.why = "a link is in the way now";
      } else if (error.code() == platform::kErrorNotFound) {
        taken.why = "gone";
      } else if (error.code() == platform::kErrorNotFolder) {
        taken.why = "a folder on the way is no longer a folder";
      } else {
        taken.why = platform::SystemErrorText(error.code());
      }
      return taken;
    }
  }

 private:
  // The folder that holds the last of `names`, opened from FOLDER down name by name,
  // never through a link. The last one opened is kept for the next copy.
  const platform::Folder& FolderOf(const std::vector<std::string_view>& names) {
    std::string relative;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      relative.append(names[i]);
      relative += platform::kSeparator;
    }
    if (!folder_ || relative != folder_relative_) {
      folder_.reset();
      if (!root_) {
        root_ = platform::Folder::Open(folder_text_);
      }
      folder_ = root_->OpenBelow(relative);
      folder_relative_ = relative;
    }
    return *folder_;
  }

  bool dry_run_;
  std::string folder_text_;
  std::optional<platform::Folder> root_;
  std::optional<platform::Folder> folder_;
  std::string folder_relative_;
  std::vector<std::byte> block_;  // the digests' reads, kept from file to file
};

// Threads that take back copies at once. A removal waits for the file system more
// than for the processor (its journal; on a disk mounted with discard, the freed
// blocks): 11,100 copies on such an ext4 took 1.2 s with 2 threads, 0.9 s with 8 and
// with 16.
constexpr int kUndoJobs = 8;

// Takes back every copy of `copies`, the last first, on several threads: the copies
// of one folder (and so every copy of one name) by one thread, in that order. What
// became of the i-th copy comes back at i.
std::vector<TakenBack> TakeBackAll(const std::vector<RecordedCopy>& copies, bool dry_run,
                                   const std::string& folder) {
  std::vector<TakenBack> taken(copies.size());
  // The copies by folder, each folder's the last first, the folders in the order
  // their last copy comes.
  std::vector<std::vector<std::size_t>> groups;
  {
    std::unordered_map<std::string_view, std::size_t> group_of;
    for (std::size_t i = copies.size(); i-- > 0;) {
      const std::string_view destination = copies[i].destination;
      const std::string_view folder_part =
          destination.substr(0, destination.rfind('/') + 1);  // empty when there is none
      const auto [at, added] = group_of.try_emplace(folder_part, groups.size());
      if (added) {
        groups.emplace_back();
      }
      groups[at->second].push_back(i);
    }
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&](int) {
    Undoer undoer(dry_run, folder);
    for (std::size_t g; (g = next.fetch_add(1)) < groups.size();) {
      for (const std::size_t i : groups[g]) {
        try {
          taken[i] = undoer.TakeBack(copies[i]);
        } catch (const std::exception& error) {
          taken[i].why = error.what();
        }
      }
    }
  };
  const int jobs = std::min(kUndoJobs, static_cast<int>(std::max<std::size_t>(groups.size(), 1)));
  {
    core::StartedThreads workers = core::StartThreads(jobs, work);
    if (workers.threads.empty()) {
      work(0);  // no thread would start: the calling thread does it all
    }
  }  // every worker has ended here
  return taken;
}

}  // namespace

int UndoCommand(const Command& command, const Console& console) {
  std::string problem;
  const std::optional<ReadReport> report = ReadWhole(command.undo, problem);
  if (!report) {
    Complain(console.err, ShownName(command.undo) + ": " + problem + "; nothing undone");
    return kExitUsage;
  }
  const std::vector<TakenBack> taken = TakeBackAll(report->copies, command.dry_run, report->folder);
  // Told the last copy first, as they were taken back, whatever thread took each.
  long long removed = 0;
  long long restored = 0;
  long long left = 0;
  for (std::size_t i = taken.size(); i-- > 0;) {
    const std::string shown = report->folder + platform::kSeparator + report->copies[i].destination;
    switch (taken[i].kind) {
      case TakenBack::Kind::kRemoved:
        ++removed;
        break;
      case TakenBack::Kind::kRestored:
        ++restored;
        break;
      case TakenBack::Kind::kLeft:
        ++left;
        Complain(console.err, "left " + ShownName(shown) + ": " + taken[i].why);
        continue;
    }
    if (command.dry_run) {
      // What it would take back, as the copy's dry run lists what it would write.
      std::fwrite(shown.data(), 1, shown.size(), console.out);
      std::fputc('\n', console.out);
    }
  }
  if (!command.quiet) {
    std::FILE* to = command.dry_run ? console.err : console.out;
    std::fprintf(to,
                 command.dry_run ? "%lld copies would be removed, %lld backups put back, %lld left"
                                 : "%lld copies removed, %lld backups put back, %lld left",
                 removed, restored, left);
    if (removed + restored == 0) {
      std::fputs("; nothing changed", to);
    }
    std::fputc('\n', to);
  }
  if (std::fflush(console.out) != 0) {
    return kExitFailure;
  }
  return left == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tressel::cli
