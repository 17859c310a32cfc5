#pragma once

#include <functional>
#include <memory>

#include "core/copy/copy_method.h"
#include "core/copy/copy_observer.h"
#include "core/copy/progress_indicator.h"
#include "core/listing/list_views.h"

namespace tressel::core {

class ListedFolders;

// What a run with several copies in flight is given. Both lists stay as they are
// while it runs.
struct ParallelCopyRequest {
  const SourcePaths& sources;
  const FolderEntries& folders;
  // Makes the copy method of one worker; called once per worker, before any copy.
  std::function<std::unique_ptr<CopyMethod>()> make_method;
  // How many folders are filled at once, from 1.
  int jobs;
  // Hears the run exactly as RunCopies() tells it, on the calling thread.
  CopyObserver& observer;
  // Shows the copies as they are told: each reaches its end when it is told.
  ProgressIndicator& file_progress;
  const ListedFolders* listed = nullptr;
  // Asked before every copy, on any thread; true ends the run there.
  std::function<bool()> stop_requested = {};
};

// RunCopies() with up to `jobs` folders filled at once, each by one worker that
// copies every source into it in order with a method and a CopyContext of its own.
// The observer hears every event on the calling thread, folder after folder in list
// order, each folder's copies in source order: what a run with one job tells, event
// for event, whatever order the workers end in. A worker runs at most a bounded
// number of folders ahead of the oldest one not yet told, which bounds what is held.
// Every method's Finish() comes after the last copy of all. With `jobs` 1 this is
// RunCopies() itself, on the calling thread.
CopyTally RunCopiesInParallel(const ParallelCopyRequest& request);

}  // namespace tressel::core
