#include "core/copy/parallel_copy_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/copy/copy_context.h"
#include "core/copy/copy_run.h"
#include "core/listing/listed_folders.h"

namespace tressel::core {

namespace {

// How many folders a worker may run ahead of the oldest one not yet told, per job:
// enough that one slow folder does not idle the others at once, few enough that
// what waits to be told stays small.
constexpr int kFoldersAheadPerJob = 4;

// What a worker did in one folder, kept until it is told.
struct FolderDone {
  struct Copy {
    CopyOutcome outcome = CopyOutcome::kCopied;
    bool failed = false;
    std::string reason;  // why it failed
  };
  std::string entry;
  std::vector<Copy> copies;  // in source order, as many as were begun
  bool stopped = false;      // asked to stop before its last source
};

class NoProgress final : public ProgressIndicator {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}
};

// The run's shared state: which folder comes next, what is done and not yet told.
class FolderQueue {
 public:
  FolderQueue(const ParallelCopyRequest& request, int folder_count)
      : request_(request),
        folder_count_(folder_count),
        ahead_(request.jobs * kFoldersAheadPerJob) {}

  // The next folder for a worker: its position and entry, or false when no folder
  // is to be taken any more (all taken, or the run is stopping).
  bool Take(int& position, std::string& entry) {
    std::unique_lock lock(mutex_);
    may_take_.wait(
        lock, [this] { return stopping_ || next_ >= folder_count_ || next_ < told_ + ahead_; });
    if (stopping_ || next_ >= folder_count_) {
      return false;
    }
    if (StopRequested()) {
      StopLocked();
      return false;
    }
    position = next_++;
    entry = request_.folders.EntryAt(position);
    return true;
  }

  void Done(int position, FolderDone done) {
    {
      const std::lock_guard lock(mutex_);
      done_.emplace(position, std::move(done));
    }
    done_changed_.notify_all();
  }

  // A worker failed outside any copy: no folder is taken any more, and the one it
  // held is told as stopped, so that the teller does not wait for it.
  void Abandon(int position, std::string entry, std::exception_ptr failure) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) {
        failure_ = std::move(failure);
      }
      if (position >= 0 && !done_.contains(position)) {
        done_.emplace(position, FolderDone{std::move(entry), {}, true});
      }
      StopLocked();
    }
    done_changed_.notify_all();
  }

  // Folder `position` once a worker is done with it; false when it will never be
  // taken (the run stopped first).
  bool Next(int position, FolderDone& done) {
    std::unique_lock lock(mutex_);
    done_changed_.wait(
        lock, [&] { return done_.contains(position) || (stopping_ && position >= next_); });
    const auto found = done_.find(position);
    if (found == done_.end()) {
      return false;
    }
    done = std::move(found->second);
    done_.erase(found);
    told_ = position + 1;
    lock.unlock();
    may_take_.notify_all();
    return true;
  }

  // No folder is taken any more: the teller gave up.
  void Stop() {
    const std::lock_guard lock(mutex_);
    StopLocked();
  }

  bool StopRequested() const { return request_.stop_requested && request_.stop_requested(); }

  std::exception_ptr failure() {
    const std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  void StopLocked() {
    stopping_ = true;
    may_take_.notify_all();
    done_changed_.notify_all();
  }

  const ParallelCopyRequest& request_;
  const int folder_count_;
  const int ahead_;
  std::mutex mutex_;
  std::condition_variable may_take_;
  std::condition_variable done_changed_;
  int next_ = 0;  // the first folder not yet taken
  int told_ = 0;  // how many folders have been told
  bool stopping_ = false;
  std::map<int, FolderDone> done_;
  std::exception_ptr failure_;
};

// One worker: takes folder after folder and copies every source into it in order.
void Work(FolderQueue& queue, CopyMethod& method, const std::vector<std::string>& sources,
          const ListedFolders* listed) {
  int position = -1;
  std::string entry;
  try {
    CopyContext context(listed);
    context.ProtectSources(sources);
    NoProgress progress;
    while (queue.Take(position, entry)) {
      FolderDone done{entry, {}, false};
      done.copies.reserve(sources.size());
      for (const std::string& source : sources) {
        if (queue.StopRequested()) {
          done.stopped = true;
          break;
        }
        FolderDone::Copy& copy = done.copies.emplace_back();
        try {
          copy.outcome = method.Copy(source, DestinationPath(entry, source), progress, context);
        } catch (const std::exception& error) {
          copy.failed = true;
          copy.reason = error.what();
        } catch (...) {
          copy.failed = true;
          copy.reason = "unknown failure";
        }
      }
      queue.Done(position, std::move(done));
      position = -1;
    }
  } catch (...) {
    queue.Abandon(position, std::move(entry), std::current_exception());
  }
}

// Tells the observer one folder's copies as a run with one job would have.
void Tell(const ParallelCopyRequest& request, const std::vector<std::string>& sources, int position,
          const FolderDone& done, CopyTally& tally) {
  CopyObserver& observer = request.observer;
  observer.FolderReached(position, done.entry);
  for (std::size_t j = 0; j < done.copies.size(); ++j) {
    const FolderDone::Copy& copy = done.copies[j];
    const std::string& source = sources[j];
    const std::string destination = DestinationPath(done.entry, source);
    const CopyStep step{source, destination, position, static_cast<int>(j)};
    observer.CopyStarting(step);
    if (copy.failed) {
      ++tally.failed;
      observer.Failed(step, copy.reason);
      continue;
    }
    request.file_progress.SetMinimum(0);
    request.file_progress.SetMaximum(1);
    request.file_progress.SetPosition(1);
    switch (copy.outcome) {
      case CopyOutcome::kCopied:
        ++tally.copied;
        observer.Copied(step);
        break;
      case CopyOutcome::kSkippedSameFile:
        ++tally.skipped_same;
        observer.Skipped(step, SkipReason::kSameFile);
        break;
      case CopyOutcome::kSkippedExisting:
        ++tally.skipped_existing;
        observer.Skipped(step, SkipReason::kExists);
        break;
    }
  }
}

}  // namespace

CopyTally RunCopiesInParallel(const ParallelCopyRequest& request) {
  if (request.jobs <= 1) {
    const std::unique_ptr<CopyMethod> method = request.make_method();
    return RunCopies({request.sources, request.folders, *method, request.observer,
                      request.file_progress, request.listed, request.stop_requested});
  }
  std::vector<std::string> sources;
  for (int j = 0; j < request.sources.Count(); ++j) {
    sources.push_back(request.sources.PathAt(j));
  }
  if (request.listed != nullptr) {
    request.listed->PrepareLookUps();
  }
  const int folder_count = request.folders.Count();
  request.observer.RunStarted(folder_count);

  const int workers = std::max(1, std::min(request.jobs, folder_count));
  std::vector<std::unique_ptr<CopyMethod>> methods;
  for (int w = 0; w < workers; ++w) {
    methods.push_back(request.make_method());
  }
  FolderQueue queue(request, folder_count);
  CopyTally tally;
  bool stopped = false;
  {
    std::vector<std::jthread> threads;
    for (const std::unique_ptr<CopyMethod>& method : methods) {
      threads.emplace_back(Work, std::ref(queue), std::ref(*method), std::cref(sources),
                           request.listed);
    }
    FolderDone done;
    int position = 0;
    try {
      for (; position < folder_count && queue.Next(position, done); ++position) {
        Tell(request, sources, position, done, tally);
        stopped = stopped || done.stopped;
      }
    } catch (...) {
      queue.Stop();  // or the workers would wait for it to tell more
      throw;
    }
    // A stop that came while the last folders were all in flight cut them short too.
    stopped = stopped || position < folder_count || queue.StopRequested();
  }  // every worker has ended here
  if (const std::exception_ptr failure = queue.failure()) {
    std::rethrow_exception(failure);
  }
  for (const std::unique_ptr<CopyMethod>& method : methods) {
    try {
      method->Finish();
    } catch (const std::exception& error) {
      request.observer.FinishFailed(error.what());
    }
  }
  request.observer.RunEnded(tally, stopped);
  return tally;
}

}  // namespace tressel::core
