#include "cli/undo_command.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_lines.h"
#include "cli/shown_name.h"
#include "core/copy/content_digest.h"
#include "core/copy/fast_copy.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"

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

struct ReadReport {
  std::string folder;
  std::vector<RecordedCopy> copies;
};

// Reads the whole report, or says why it is refused.
std::optional<ReadReport> ReadWhole(const std::string& path, std::string& problem) {
  std::ifstream in(platform::FileSystemPath(path), std::ios::binary);
  if (!in) {
    problem = "cannot be read";
    return std::nullopt;
  }
  ReadReport report;
  std::optional<std::string> folder;
  bool totals = false;
  std::string line;
  for (long long number = 1; std::getline(in, line); ++number) {
    const std::string at = "line " + std::to_string(number) + ": ";
    if (totals) {
      problem = at + "something follows the totals";
      return std::nullopt;
    }
    std::string error;
    const std::optional<JsonObject> object = ParseJsonObject(line, error);
    if (!object) {
      problem = at + error;
      return std::nullopt;
    }
    const std::string* object_folder = StringIn(*object, "folder");
    if (object_folder == nullptr || object_folder->empty()) {
      problem = at + "no \"folder\"";
      return std::nullopt;
    }
    if (folder && *folder != *object_folder) {
      problem = at + "another \"folder\" than the lines before";
      return std::nullopt;
    }
    folder = *object_folder;
    if (FlagIn(*object, "totals") == true) {
      totals = true;
      continue;
    }
    const std::string* destination = StringIn(*object, "destination");
    const std::string* result = StringIn(*object, "result");
    if (destination == nullptr || result == nullptr) {
      problem = at + "no \"destination\" or \"result\"";
      return std::nullopt;
    }
    const bool backup = FlagIn(*object, "backup") == true;
    if (*result == "created" || *result == "replaced") {
      const std::string* digest = StringIn(*object, "digest");
      report.copies.push_back({*destination, backup, *result == "replaced",
                               NumberIn(*object, "bytes"), digest ? *digest : std::string()});
    }
  }
  if (in.bad()) {
    problem = "cannot be read";
    return std::nullopt;
  }
  if (!totals) {
    problem = "it has no totals at its end: the run's report was cut short";
    return std::nullopt;
  }
  report.folder = *folder;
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
  platform::File file = platform::File::OpenInForReading(folder, name, shown);
  const platform::FileIdentity identity = file.GetStatus().identity;
  std::int64_t size = 0;
  const core::ContentDigest digest = core::DigestOfRest(file, size, block);
  file.Close();
  if (identity != status->identity || size != *copy.bytes || digest.Text() != copy.digest) {
    why = "changed since the run";
    return std::nullopt;
  }
  return identity;
}

struct UndoTally {
  long long removed = 0;
  long long restored = 0;
  long long left = 0;
};

class Undoing {
 public:
  Undoing(const Command& command, const Console& console, const std::string& folder)
      : console_(console), dry_run_(command.dry_run), folder_text_(folder) {}

  // Takes back one copy, or says why it is left.
  void TakeBack(const RecordedCopy& copy) {
    const std::string shown = folder_text_ + platform::kSeparator + copy.destination;
    std::string why;
    if (!TryTakeBack(copy, shown, why)) {
      ++tally_.left;
      Complain(console_.err, "left " + ShownName(shown) + ": " + why);
    }
  }

  const UndoTally& tally() const { return tally_; }

 private:
  bool TryTakeBack(const RecordedCopy& copy, const std::string& shown, std::string& why) {
    const std::optional<std::vector<std::string_view>> names = NamesBelow(copy.destination);
    if (!names) {
      why = "the report names no file below FOLDER there; not followed";
      return false;
    }
    if (copy.replaced && !copy.backup) {
      why = "replaced by the run without a backup; nothing to put back";
      return false;
    }
    if (!copy.bytes || *copy.bytes < 0 || copy.digest.empty()) {
      why = "the report gives no size or digest for it";
      return false;
    }
    try {
      const platform::Folder& folder = FolderOf(*names);
      const std::string_view name = names->back();
      const std::optional<platform::FileIdentity> identity =
          StillTheCopy(folder, name, shown, copy, block_, why);
      if (!identity) {
        return false;
      }
      if (!copy.backup) {
        if (!dry_run_) {
          folder.RemoveFileIfSame(name, *identity);
          if (const auto after = folder.StatusOf(name); after && after->identity == *identity) {
            why = "cannot be removed";
            return false;
          }
        }
        Tell(shown);
        ++tally_.removed;
        return true;
      }
      const std::string backup = core::BackupName(name);
      const std::optional<platform::EntryStatus> kept = folder.StatusOf(backup);
      if (!kept) {
        why = "its backup " + ShownName(backup) + " is gone";
        return false;
      }
      if (kept->type != platform::EntryType::kRegularFile) {
        why = "its backup " + ShownName(backup) + " is no longer a regular file";
        return false;
      }
      if (!dry_run_) {
        folder.MoveEntry(backup, name, /*replace=*/true, shown);
      }
      Tell(shown);
      ++tally_.restored;
      return true;
    } catch (const platform::IoError& error) {
      if (error.code() == platform::kErrorIsLink) {
        why = "a link is in the way now";
      } else if (error.code() == platform::kErrorNotFound) {
        why = "gone";
      } else if (error.code() == platform::kErrorNotFolder) {
        why = "a folder on the way is no longer a folder";
      } else {
        why = platform::SystemErrorText(error.code());
      }
      return false;
    }
  }

  // The dry run lists what it would take back, as the copy's dry run lists what it
  // would write.
  void Tell(const std::string& shown) {
    if (dry_run_) {
      std::fwrite(shown.data(), 1, shown.size(), console_.out);
      std::fputc('\n', console_.out);
    }
  }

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

  const Console& console_;
  bool dry_run_;
  std::string folder_text_;
  std::optional<platform::Folder> root_;
  std::optional<platform::Folder> folder_;
  std::string folder_relative_;
  std::vector<std::byte> block_;  // the digests' reads, kept from file to file
  UndoTally tally_;
};

}  // namespace

int UndoCommand(const Command& command, const Console& console) {
  std::string problem;
  const std::optional<ReadReport> report = ReadWhole(command.undo, problem);
  if (!report) {
    Complain(console.err, ShownName(command.undo) + ": " + problem + "; nothing undone");
    return kExitUsage;
  }
  Undoing undoing(command, console, report->folder);
  for (auto copy = report->copies.rbegin(); copy != report->copies.rend(); ++copy) {
    undoing.TakeBack(*copy);
  }
  const UndoTally& tally = undoing.tally();
  if (!command.quiet) {
    std::FILE* to = command.dry_run ? console.err : console.out;
    std::fprintf(to,
                 command.dry_run ? "%lld copies would be removed, %lld backups put back, %lld left"
                                 : "%lld copies removed, %lld backups put back, %lld left",
                 tally.removed, tally.restored, tally.left);
    if (tally.removed + tally.restored == 0) {
      std::fputs("; nothing changed", to);
    }
    std::fputc('\n', to);
  }
  if (std::fflush(console.out) != 0) {
    return kExitFailure;
  }
  return tally.left == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace tressel::cli
