#pragma once

#include "core/copy/progress_indicator.h"
#include "core/listing/list_views.h"
#include "core/notices/notices.h"

namespace tressel::core {

class ListedFolders;

// Everything a copy run reads and drives; the window's components or fakes.
struct CopyRunParts {
  const SourcePaths& sources;
  const FolderEntries& folders;
  ProgressIndicator& folder_progress;
  ProgressIndicator& file_progress;
  Notices& notices;
  // What the listing that filled `folders` saw, or nullptr: a listed folder that has
  // been replaced since (by a link, say) gets no copy.
  const ListedFolders* listed = nullptr;
};

// Copies every source file into every folder entry, folder after folder. A failed
// copy raises one error notice and the run goes on; a plain notice ends the run.
// An empty list refuses the run with its error notice. A destination that is any
// source of the run is skipped silently (see CopyFile).
void RunCopy(const CopyRunParts& parts);

// The folder entry directly followed by the source's file name.
std::string DestinationPath(const std::string& folder_entry, const std::string& source_path);

}  // namespace tressel::core
