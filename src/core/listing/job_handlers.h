#pragma once

#include "core/copy/progress_indicator.h"
#include "core/listing/job_lists.h"
#include "core/listing/job_parts.h"
#include "core/notices/notices.h"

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

 private:
  // Replaces the folder list by the listing of `folder_text` + separator.
  void ReplaceFoldersWithListing(const std::string& folder_text);

  WindowParts parts_;
};

}  // namespace tressel::core
