#include "core/copy/copy_run.h"

#include "core/copy/copy_file.h"
#include "core/notices/notice_texts.h"
#include "platform/path_text.h"

namespace tressel::core {

std::string DestinationPath(const std::string& folder_entry, const std::string& source_path) {
  std::string destination = folder_entry;
  destination += platform::FileNameOf(source_path);
  return destination;
}

void RunCopy(const CopyRunParts& parts) {
  parts.folder_progress.SetPosition(0);
  parts.file_progress.SetPosition(0);
  if (parts.sources.Count() == 0) {
    parts.notices.ShowError(texts::kNoFileSelected);
    return;
  }
  if (parts.folders.Count() == 0) {
    parts.notices.ShowError(texts::kNoFolderSelected);
    return;
  }

  // Opens each folder once for all its copies and knows every source's identity.
  CopyContext context(parts.listed);
  const int folder_count = parts.folders.Count();
  parts.folder_progress.SetMaximum(folder_count);
  // The hot keys may shorten the folder list while an error notice is open, so
  // the current end is checked again before every folder.
  for (int i = 0; i < folder_count && i < parts.folders.Count(); ++i) {
    parts.folder_progress.SetPosition(i + 1);
    const std::string folder = parts.folders.EntryAt(i);
    const int source_count = parts.sources.Count();
    context.ProtectSources(parts.sources);
    for (int j = 0; j < source_count; ++j) {
      const std::string source = parts.sources.PathAt(j);
      try {
        CopyFile(source, DestinationPath(folder, source), parts.file_progress, context);
      } catch (...) {
        parts.notices.ShowError(texts::kCopyFailed);
      }
    }
  }
  parts.notices.ShowMessage(texts::kCompletion);
}

}  // namespace tressel::core
