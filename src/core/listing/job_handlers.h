#pragma once

#include "core/copy/progress_indicator.h"
#include "core/listing/job_lists.h"
#include "core/listing/job_parts.h"
#include "core/notices/notices.h"

namespace tressel::core {

// The main window's components as the handlers see them.
struct MasterParts {
  SourceFileList& files;
  FolderList& folders;
  ProgressIndicator& folder_progress;
  ProgressIndicator& file_progress;
  Counter& folder_counter;
  Counter& file_counter;
  Notices& notices;
  FileDialog& open_file;
  FolderBrowser& folder_dialog;
  Clipboard& clipboard;
};

// The main window's event handlers as logic: the window turns clicks and hot keys
// into these calls and nothing more. A failure that a handler does not answer with
// a notice leaves it for the application's handler of uncaught failures.
class MasterHandlers {
 public:
  explicit MasterHandlers(const MasterParts& parts) : parts_(parts) {}

  void StartClick();
  void FileAddClick();
  void FileDelClick();
  void FolderAddClick();
  void FolderListClearClick();
  // F6: replace the folder list by the listing of the folder the clipboard names.
  void JvApplicationHotKey1HotKey();
  // F7: append the clipboard text as one folder entry.
  void JvApplicationHotKey2HotKey();

 private:
  // Replaces the folder list by the listing of `folder_text` + separator.
  void ListFolder(const std::string& folder_text);

  MasterParts parts_;
};

}  // namespace tressel::core
