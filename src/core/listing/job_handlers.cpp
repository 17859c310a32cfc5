#include "core/listing/job_handlers.h"

#include <algorithm>
#include <string>

#include "core/copy/copy_run.h"
#include "core/listing/collect_subfolders.h"
#include "core/notices/notice_texts.h"
#include "core/startup/command_line_paths.h"
#include "platform/path_text.h"

namespace tressel::core {

namespace {

std::string CountText(int count) {
  return std::to_string(count);
}

// The system's text and path formats end at the first NUL; the system would open
// the folder named before it while the entries built from the whole text named
// another.
std::string UpToFirstNul(std::string text) {
  text.resize(std::min(text.find('\0'), text.size()));
  return text;
}

// A target that keeps what it holds: the listing is appended after it.
class AppendingTarget final : public FolderListTarget {
 public:
  explicit AppendingTarget(FolderListTarget& target) : target_(target) {}
  void Clear() override {}
  void Append(std::string entry) override { target_.Append(std::move(entry)); }

 private:
  FolderListTarget& target_;
};

}  // namespace

void JobHandlers::Start() {
  RunCopy({parts_.files, parts_.folders, parts_.folder_progress, parts_.file_progress,
           parts_.notices, &listed_});
}

void JobHandlers::AddFiles() {
  parts_.folder_progress.SetPosition(0);
  parts_.file_progress.SetPosition(0);
  const std::optional<std::vector<std::string>> chosen = parts_.file_dialog.Execute();
  if (!chosen) {
    return;
  }
  AppendFiles(*chosen);
}

void JobHandlers::AppendFiles(std::span<const std::string> paths) {
  // Each file under its own guard: one that fails costs a notice, not the rest.
  for (const std::string& path : paths) {
    try {
      parts_.files.AppendRow(path);
      parts_.file_counter.SetText(CountText(parts_.files.Count()));
    } catch (...) {
      parts_.notices.ShowError(texts::kErrorOccurred);
    }
  }
}

void JobHandlers::DeleteSelectedFiles() {
  const std::vector<int> selected = parts_.files.SelectedRows();
  if (selected.empty()) {
    parts_.notices.ShowWarning(texts::kSelectFileFirst);
    return;
  }
  parts_.files.RemoveEntries(selected);
  parts_.file_counter.SetText(CountText(parts_.files.Count()));
}

void JobHandlers::ChooseFolder() {
  const std::optional<std::string> directory = parts_.folder_browser.Execute();
  if (!directory) {
    return;
  }
  ListFolder(*directory);
}

void JobHandlers::ClearFolders() {
  parts_.folders.Clear();
  listed_.Clear();
  parts_.folder_counter.SetText(CountText(parts_.folders.Count()));
}

void JobHandlers::ListClipboardFolder() {
  // Outside the guard: a clipboard that cannot be opened is reported with its own
  // message by the application, and nothing changes.
  ListFolder(parts_.clipboard.Text());
}

void JobHandlers::AppendClipboardText() {
  parts_.folders.Append(UpToFirstNul(parts_.clipboard.Text()));
  parts_.folder_counter.SetText(CountText(parts_.folders.Count()));
}

void JobHandlers::ListFolder(const std::string& text) {
  ListFolder(text, Listing::kReplace);
}

void JobHandlers::TakePaths(std::span<const std::string> paths,
                            std::optional<std::int64_t> started) {
  if (!selection_.Continues(started)) {
    selection_listed_ = false;
  }
  for (const std::string& path : paths) {
    switch (KindOfPath(path)) {
      case PathKind::kFolder: {
        const std::string folder = FolderTextOf(path);
        parts_.folder_browser.Remember(folder);
        ListFolder(folder, selection_listed_ ? Listing::kAppend : Listing::kReplace);
        selection_listed_ = true;
        break;
      }
      case PathKind::kFile:
        AppendFiles(std::span(&path, 1));
        break;
      case PathKind::kRefused:
        parts_.notices.ShowError(RefusedPathNotice(path));
        break;
    }
  }
}

void JobHandlers::ListFolder(const std::string& text, Listing listing) {
  const std::string folder_text = UpToFirstNul(text);
  if (listing == Listing::kReplace) {
    listed_.Clear();
  }
  try {
    if (folder_text.empty() && listing == Listing::kAppend) {
      // Nothing to add.
    } else if (folder_text.empty()) {
      // A lone separator would name the root of the file system: listing a whole
      // drive is never what an empty clipboard or a pathless item meant.
      parts_.folders.Clear();
    } else {
      std::string listing_text = folder_text;
      listing_text += platform::kSeparator;
      AppendingTarget appending(parts_.folders);
      FolderListTarget& target =
          listing == Listing::kAppend ? static_cast<FolderListTarget&>(appending) : parts_.folders;
      if (listing == Listing::kAppend) {
        listed_.KeepForNextListing();
      }
      // Folders that cannot be read are listed without a word: the window has no notice for them.
      CollectSubfolders(listing_text, kFolderListingFilter, target, /*store_full_paths=*/true,
                        /*walk_subfolders=*/true, /*max_depth=*/0, &listed_);
    }
    parts_.folder_counter.SetText(CountText(parts_.folders.Count()));
  } catch (...) {
    // The list keeps what was appended before the failure; the counter says so.
    parts_.folder_counter.SetText(CountText(parts_.folders.Count()));
    parts_.notices.ShowError(texts::kErrorOccurred);
  }
}

}  // namespace tressel::core
