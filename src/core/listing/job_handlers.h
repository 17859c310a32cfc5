#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/copy/progress_indicator.h"
#include "core/listing/job_lists.h"
#include "core/listing/job_parts.h"
#include "core/listing/listed_folders.h"
#include "core/notices/notices.h"
#include "core/startup/selection_starts.h"

namespace tressel::core {

// The main window's components as the handlers see them.
struct WindowParts {
  SourceFileList& files;
  FolderList& folders;
  ProgressIndicator& folder_progress;
  ProgressIndicator& file_progress;
  Counter& folder_counter;
  Counter& file_counter;
  Notices& notices;
  FileDialog& file_dialog;
  FolderBrowser& folder_browser;
  Clipboard& clipboard;
};

// The main window's event handlers as logic: the window turns clicks and hot keys
// into these calls and nothing more. A failure that a handler does not answer with
// a notice leaves it for the application's handler of uncaught failures.
class JobHandlers {
 public:
  explicit JobHandlers(const WindowParts& parts) : parts_(parts) {}

  void Start();
  void AddFiles();
  void DeleteSelectedFiles();
  void ChooseFolder();
  void ClearFolders();
  // F6: replace the folder list by the listing of the folder the clipboard names.
  void ListClipboardFolder();
  // F7: append the clipboard text as one folder entry.
  void AppendClipboardText();

  // What the file dialog's choice does, for files that arrive another way (dropped
  // on the list): one row per path, in order, each under its own guard.
  void AppendFiles(std::span<const std::string> paths);
  // What the folder browser's choice does, for a folder that arrives another way:
  // replaces the folder list by the listing of `folder_text` + separator.
  void ListFolder(const std::string& folder_text);

  // Paths named on the command line, or handed over by another start, in order: a
  // folder as confirmed in the folder browser (the browser remembers it; the first
  // replaces the folder list by its listing, the later ones append theirs), a file as
  // chosen in the file dialog, anything else refused with an error notice naming it.
  // `started`: when the start that names them began. The paths of starts of one
  // selection (SelectionStarts) are one command line: a folder of a later one appends
  // its listing to those of the earlier ones.
  void TakePaths(std::span<const std::string> paths, std::optional<std::int64_t> started);

 private:
  enum class Listing { kReplace, kAppend };
  void ListFolder(const std::string& folder_text, Listing listing);

  WindowParts parts_;
  // Where the last listing began and which entries it made, for the copy run.
  ListedFolders listed_;
  // The starts whose paths were taken last, and whether one of them named a folder.
  SelectionStarts selection_;
  bool selection_listed_ = false;
};

}  // namespace tressel::core
