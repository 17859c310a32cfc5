#pragma once

#include <functional>
#include <string>

#include "core/copy/copy_method.h"
#include "core/copy/copy_observer.h"
#include "core/copy/progress_indicator.h"
#include "core/listing/list_views.h"
#include "core/notices/notices.h"

namespace tressel::core {

class ListedFolders;

// What one run over the two lists is given.
struct CopyRunRequest {
  const SourcePaths& sources;
  const FolderEntries& folders;
  // How each copy is made.
  CopyMethod& method;
  // Hears what happens.
  CopyObserver& observer;
  ProgressIndicator& file_progress;
  // What the listing that filled `folders` made, or nullptr: a listed folder is then
  // opened from the folder the listing began at, never through a link, so one that a
  // link or a file has replaced since (or a folder above it) gets no copy.
  const ListedFolders* listed = nullptr;
  // Asked before every copy; true ends the run there. Empty: never.
  std::function<bool()> stop_requested = {};
};

// Copies every source into every folder entry, folder after folder, sources in
// their order, each copy made by the request's method. A failed copy is reported and
// the run goes on. The method's Finish() comes after the last copy, also after a stop.
// Both lists are read afresh before every folder: they may change while the observer
// holds a notice open.
CopyTally RunCopies(const CopyRunRequest& request);

// Everything the window's run reads and drives; the window's components or fakes.
struct CopyRunParts {
  const SourcePaths& sources;
  const FolderEntries& folders;
  ProgressIndicator& folder_progress;
  ProgressIndicator& file_progress;
  Notices& notices;
  // What the listing that filled `folders` made, or nullptr.
  const ListedFolders* listed = nullptr;
};

// The window's run: RunCopies() with the block copy. A failed copy raises one error
// notice and the run goes on; a plain notice ends the run. An empty list refuses the
// run with its error notice. A destination that is any source of the run is skipped
// silently (see CopyFile).
void RunCopy(const CopyRunParts& parts);

// Counts a copy's outcome in `tally` and tells `observer` of it.
void TellOutcome(CopyObserver& observer, const CopyStep& step, CopyOutcome outcome,
                 CopyTally& tally);

// The folder entry directly followed by the source's file name.
std::string DestinationPath(const std::string& folder_entry, const std::string& source_path);

}  // namespace tressel::core
