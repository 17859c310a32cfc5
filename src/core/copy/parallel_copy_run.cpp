#include "core/copy/parallel_copy_run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/copy/copy_context.h"
#include "core/copy/copy_run.h"
#include "core/listing/listed_folders.h"
#include "core/listing/memory_folder_list.h"

namespace tressel::core {

namespace {

// How many folders the workers may run ahead of the oldest one not yet told: enough
// that one slow folder, or a teller that waits for a core, does not idle them, few
// enough that what waits to be told stays small. A folder of few sources may run
// further ahead: up to this many copies.
constexpr int kFoldersAhead = 1024;
constexpr int kCopiesAhead = 16384;
// The most folders a worker takes at once: taking and handing back a folder costs a
// lock and often a wake-up, as much as a small copy on a local disk.
constexpr int kLargestBatch = 16;
// The most folders the teller takes at once, to tell them without the lock.
constexpr std::size_t kToldAtOnce = 256;

// One folder of the run, from its listing until it is told: what a worker did in it,
// the copies made before anything else happened as a count, the rest whole.
struct FolderDone {
  struct Copy {
    CopyOutcome outcome = CopyOutcome::kCopied;
    bool failed = false;
    std::string reason;  // why it failed
  };
  std::string entry;
  int copied_first = 0;      // the copies made (kCopied) before any other outcome
  std::vector<Copy> copies;  // every copy begun after those, in source order
  bool stopped = false;      // asked to stop before its last source
  bool done = false;         // its worker is done with it

  int Begun() const { return copied_first + static_cast<int>(copies.size()); }
};

// Consecutive folders that one worker takes and fills, then hands back together.
struct Batch {
  std::vector<FolderDone*> folders;
};

// The run's shared state: every folder listed and not yet told, in list order; which
// comes next; and how far the teller has come.
class FolderQueue {
 public:
  FolderQueue(const ParallelCopyRequest& request, int sources)
      : request_(request),
        ahead_(std::max(
            {kFoldersAhead, request.jobs * kLargestBatch, kCopiesAhead / std::max(sources, 1)})) {}

  // One more folder to fill, from the listing.
  void Add(std::string entry) {
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      folders_.emplace_back().entry = std::move(entry);
      ++listed_;
      wake = waiting_workers_ > 0 && MayTakeLocked();
    }
    if (wake) {
      may_take_.notify_one();
    }
  }

  // No folder is added any more; the count of all that were.
  int EndListing() {
    int listed = 0;
    {
      const std::lock_guard lock(mutex_);
      listing_ended_ = true;
      listed = listed_;
    }
    may_take_.notify_all();
    return listed;
  }

  // The next folders for a worker, which only it touches until it hands them back;
  // false when no folder is to be taken any more (all taken, or the run is stopping).
  // A folder stays where it is until it is told.
  bool Take(Batch& batch) {
    batch.folders.clear();
    std::unique_lock lock(mutex_);
    ++waiting_workers_;
    may_take_.wait(lock, [this] {
      return stopping_ || MayTakeLocked() || (listing_ended_ && next_ >= listed_);
    });
    --waiting_workers_;
    if (stopping_ || next_ >= listed_) {
      return false;
    }
    if (StopRequested()) {
      StopLocked();
      return false;
    }
    // Smaller batches towards the end, so that the last folders are shared out too.
    const int left = (listing_ended_ ? std::min(listed_, told_ + ahead_) : listed_) - next_;
    const int size = std::clamp(left / (request_.jobs * 4), 1, kLargestBatch);
    for (int i = 0; i < size; ++i) {
      batch.folders.push_back(&folders_[static_cast<std::size_t>(next_ + i - told_)]);
    }
    next_ += size;
    return true;
  }

  // Hands back the folders of `batch`, which leaves it empty: once told they are gone.
  void Done(Batch& batch) {
    bool awaited = false;
    {
      const std::lock_guard lock(mutex_);
      for (FolderDone* folder : batch.folders) {
        MarkDoneLocked(*folder);
      }
      awaited =
          teller_waits_ && !batch.folders.empty() && batch.folders.front() == &folders_.front();
    }
    batch.folders.clear();
    // Only the folder the teller waits for wakes it: one wake-up per wait.
    if (awaited) {
      done_changed_.notify_one();
    }
  }

  // A worker failed outside any copy: no folder is taken any more, and the folders it
  // held are told as stopped, so that the teller does not wait for them.
  void Abandon(const Batch& batch, std::exception_ptr failure) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) {
        failure_ = std::move(failure);
      }
      for (FolderDone* folder : batch.folders) {
        if (!folder->done) {
          folder->stopped = true;
          MarkDoneLocked(*folder);
        }
      }
      StopLocked();
    }
    done_changed_.notify_all();
  }

  // Moves into `told` the next folders in list order once their workers are done with
  // them, as many as are done by then up to kToldAtOnce; false when the next will never be taken
  // (the run stopped first) or every folder has been told.
  bool Next(std::vector<FolderDone>& told) {
    told.clear();
    std::unique_lock lock(mutex_);
    teller_waits_ = true;
    done_changed_.wait(lock, [&] {
      return (!folders_.empty() && folders_.front().done) || (stopping_ && told_ >= next_) ||
             (listing_ended_ && told_ >= listed_);
    });
    teller_waits_ = false;
    while (!folders_.empty() && folders_.front().done && told.size() < kToldAtOnce) {
      kept_copies_ -= static_cast<int>(folders_.front().copies.size());
      told.push_back(std::move(folders_.front()));
      folders_.pop_front();
      ++told_;
    }
    const bool workers_wait = waiting_workers_ > 0;
    lock.unlock();
    if (workers_wait && !told.empty()) {
      may_take_.notify_all();
    }
    return !told.empty();
  }

  // No folder is taken any more: the teller gave up, or the listing failed.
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
  // Whether a worker may take the next folder now. While a listing goes on nothing is
  // told, and the workers run ahead as far as it lists: a folder done holds little
  // more than its entry, which the listing would hold anyway. Only the copies kept
  // whole (skips and failures, with their reasons) are bounded then, by kCopiesAhead.
  // Holding the workers back at kCopiesAhead folders left them idle for most of a
  // long listing of one source's folders.
  bool MayTakeLocked() const {
    if (next_ >= listed_) {
      return false;
    }
    return listing_ended_ ? next_ < told_ + ahead_ : kept_copies_ < kCopiesAhead;
  }

  // The teller may tell `folder` now; what it keeps whole counts until then.
  void MarkDoneLocked(FolderDone& folder) {
    folder.done = true;
    kept_copies_ += static_cast<int>(folder.copies.size());
  }

  void StopLocked() {
    stopping_ = true;
    may_take_.notify_all();
    done_changed_.notify_all();
  }

  const ParallelCopyRequest& request_;
  const int ahead_;
  std::mutex mutex_;
  std::condition_variable may_take_;
  std::condition_variable done_changed_;
  // From the first folder not yet told on; a deque keeps each where it is while
  // folders are added at its end and told from its front.
  std::deque<FolderDone> folders_;
  int listed_ = 0;  // how many folders were added
  bool listing_ended_ = false;
  int next_ = 0;  // the first folder not yet taken
  int told_ = 0;  // how many folders have been told
  bool teller_waits_ = false;
  int waiting_workers_ = 0;
  int kept_copies_ = 0;  // the copies kept whole by folders done and not yet told
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// The listing's side of the queue.
class QueueTarget final : public FolderListTarget {
 public:
  explicit QueueTarget(FolderQueue& queue) : queue_(queue) {}
  void Clear() override {}  // the queue begins empty
  void Append(std::string entry) override { queue_.Add(std::move(entry)); }

 private:
  FolderQueue& queue_;
};

// Copies every source into `folder`'s entry, in order, until asked to stop.
void Fill(FolderQueue& queue, CopyMethod& method, const std::vector<std::string>& sources,
          CopyContext& context, FolderDone& folder) {
  NoProgress progress;
  for (const std::string& source : sources) {
    if (queue.StopRequested()) {
      folder.stopped = true;
      return;
    }
    FolderDone::Copy copy;
    try {
      copy.outcome = method.Copy(source, DestinationPath(folder.entry, source), progress, context);
    } catch (const std::exception& error) {
      copy.failed = true;
      copy.reason = error.what();
    } catch (...) {
      copy.failed = true;
      copy.reason = "unknown failure";
    }
    if (!copy.failed && copy.outcome == CopyOutcome::kCopied && folder.copies.empty()) {
      ++folder.copied_first;
    } else {
      folder.copies.push_back(std::move(copy));
    }
  }
}

// One worker: takes folders batch after batch and fills each in turn.
void Work(FolderQueue& queue, CopyMethod& method, const std::vector<std::string>& sources,
          const ListedFolders* listed) {
  Batch batch;
  try {
    CopyContext context(listed);
    context.ProtectSources(sources);
    while (queue.Take(batch)) {
      for (FolderDone* folder : batch.folders) {
        Fill(queue, method, sources, context, *folder);
      }
      queue.Done(batch);
    }
  } catch (...) {
    queue.Abandon(batch, std::current_exception());
  }
}

// Tells the observer one folder's copies as a run with one job would have.
void Tell(const ParallelCopyRequest& request, const std::vector<std::string>& sources, int position,
          const FolderDone& done, CopyTally& tally) {
  CopyObserver& observer = request.observer;
  observer.FolderReached(position, done.entry);
  static const FolderDone::Copy kMade;
  for (int j = 0; j < done.Begun(); ++j) {
    const FolderDone::Copy& copy =
        j < done.copied_first ? kMade
                              : done.copies[static_cast<std::size_t>(j - done.copied_first)];
    const std::string& source = sources[static_cast<std::size_t>(j)];
    const std::string destination = DestinationPath(done.entry, source);
    const CopyStep step{source, destination, position, j};
    observer.CopyStarting(step);
    if (copy.failed) {
      ++tally.failed;
      observer.Failed(step, copy.reason);
      continue;
    }
    request.file_progress.SetMinimum(0);
    request.file_progress.SetMaximum(1);
    request.file_progress.SetPosition(1);
    TellOutcome(observer, step, copy.outcome, tally);
  }
}

// Fills the queue on the calling thread; false when the run is to go no further.
using QueueFeed = std::function<bool(FolderQueue& queue)>;

std::vector<std::string> SourceList(const SourcePaths& sources) {
  std::vector<std::string> list;
  for (int j = 0; j < sources.Count(); ++j) {
    list.push_back(sources.PathAt(j));
  }
  return list;
}

// The run of several workers over the folders that `feed` adds, told once it has
// added the last.
std::optional<CopyTally> RunWorkers(const ParallelCopyRequest& request,
                                    const std::vector<std::string>& sources,
                                    const ListedFolders* listed, const QueueFeed& feed) {
  std::vector<std::unique_ptr<CopyMethod>> methods;
  for (int w = 0; w < request.jobs; ++w) {
    methods.push_back(request.make_method());
  }
  FolderQueue queue(request, static_cast<int>(sources.size()));
  CopyTally tally;
  bool stopped = false;
  std::exception_ptr feed_failure;
  {
    std::vector<std::jthread> threads;
    for (const std::unique_ptr<CopyMethod>& method : methods) {
      threads.emplace_back(Work, std::ref(queue), std::ref(*method), std::cref(sources), listed);
    }
    bool fed = false;
    try {
      fed = feed(queue);
    } catch (...) {
      feed_failure = std::current_exception();
      queue.Stop();
    }
    const int folder_count = queue.EndListing();
    if (!fed && !feed_failure) {
      queue.Stop();
      return std::nullopt;  // the threads end here, each after its batch
    }
    request.observer.RunStarted(folder_count);
    std::vector<FolderDone> told;
    int position = 0;
    try {
      while (position < folder_count && queue.Next(told)) {
        for (const FolderDone& done : told) {
          Tell(request, sources, position++, done, tally);
          stopped = stopped || done.stopped;
        }
      }
    } catch (...) {
      queue.Stop();  // or the workers would wait for it to tell more
      throw;
    }
    // A stop that came while the last folders were all in flight cut them short too;
    // a listing that failed cut the run short of the folders it never listed.
    stopped = stopped || position < folder_count || queue.StopRequested() || feed_failure;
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
  if (feed_failure) {
    std::rethrow_exception(feed_failure);
  }
  return tally;
}

}  // namespace

CopyTally RunCopiesInParallel(const ParallelCopyRequest& request, const FolderEntries& folders,
                              const ListedFolders* listed) {
  if (request.jobs <= 1) {
    const std::unique_ptr<CopyMethod> method = request.make_method();
    return RunCopies({request.sources, folders, *method, request.observer, request.file_progress,
                      listed, request.stop_requested});
  }
  if (listed != nullptr) {
    listed->PrepareLookUps();
  }
  const int folder_count = folders.Count();
  ParallelCopyRequest request_of_few = request;
  request_of_few.jobs = std::max(1, std::min(request.jobs, folder_count));
  return *RunWorkers(request_of_few, SourceList(request.sources), listed, [&](FolderQueue& queue) {
    for (int i = 0; i < folder_count; ++i) {
      queue.Add(folders.EntryAt(i));
    }
    return true;
  });
}

std::optional<CopyTally> ListAndCopyInParallel(const ParallelCopyRequest& request,
                                               const FolderListing& listing) {
  ListedFolders listed;
  listed.TakeEveryFolderBelow(listing.folder);
  if (request.jobs <= 1) {
    MemoryFolderList folders;
    if (!listing.list(folders)) {
      return std::nullopt;
    }
    return RunCopiesInParallel(request, folders, &listed);
  }
  return RunWorkers(request, SourceList(request.sources), &listed, [&](FolderQueue& queue) {
    QueueTarget target(queue);
    return listing.list(target);
  });
}

}  // namespace tressel::core
