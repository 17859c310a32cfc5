/*
 * Runs the copy method over every pairing of folder entry and source, turning each result into a
 * tally count and an observer call. RunCopy() is the window's entry: it refuses empty lists, then
 * hands RunCopies() a block copy and an observer that drives the folder bar and notices. One
 * context spans the whole run, and a failed copy is caught within its own step, so later ones
 * still get their turn.
 */
#include "core/copy/copy_run.h"

#include <exception>

#include "core/copy/copy_file.h"
#include "core/notices/notice_texts.h"
#include "platform/path_text.h"

namespace tressel::core {

namespace {

// The window's side of a run: the folder bar and the notices.
class WindowRunObserver final : public CopyObserver {
 public:
  WindowRunObserver(ProgressIndicator& folder_progress, Notices& notices)
      : folder_progress_(folder_progress), notices_(notices) {}

  void RunStarted(int folders) override { folder_progress_.SetMaximum(folders); }
  void FolderReached(int folder, const std::string&) override {
    // With three folders the bar shows 1, 2, 3, so it is already full when the last folder begins.
    folder_progress_.SetPosition(folder + 1);
  }
  void Failed(const CopyStep&, std::string_view) override {
    notices_.ShowError(texts::kCopyFailed);
  }
  void RunEnded(const CopyTally&, bool) override { notices_.ShowMessage(texts::kCompletion); }

 private:
  ProgressIndicator& folder_progress_;
  Notices& notices_;
};

}  // namespace

// No separator is added: "/out/" and "/in/a.txt" give "/out/a.txt", but "/out" would give
// "/outa.txt".
std::string DestinationPath(const std::string& folder_entry, const std::string& source_path) {
  std::string destination = folder_entry;
  destination += platform::FileNameOf(source_path);
  return destination;
}

void TellOutcome(CopyObserver& observer, const CopyStep& step, CopyOutcome outcome,
                 CopyTally& tally) {
  switch (outcome) {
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
    case CopyOutcome::kReplaced:
      ++tally.copied;
      observer.Replaced(step, false);
      break;
    case CopyOutcome::kReplacedKeepingBackup:
      ++tally.copied;
      ++tally.backed_up;
      observer.Replaced(step, true);
      break;
    case CopyOutcome::kSkippedAbsent:
      ++tally.skipped_absent;
      observer.Skipped(step, SkipReason::kNotThere);
      break;
    case CopyOutcome::kSkippedNotOlder:
      ++tally.skipped_not_older;
      observer.Skipped(step, SkipReason::kNotOlder);
      break;
    case CopyOutcome::kSkippedIdentical:
      // Shares the count of files already there; only the reason tells the observer the two apart.
      ++tally.skipped_existing;
      observer.Skipped(step, SkipReason::kIdentical);
      break;
  }
}

CopyTally RunCopies(const CopyRunRequest& request) {
  const auto stop = [&request] { return request.stop_requested && request.stop_requested(); };
  CopyObserver& observer = request.observer;
  const int folder_count = request.folders.Count();
  observer.RunStarted(folder_count);

  // Opens each folder once for all its copies and knows every source's identity.
  CopyContext context(request.listed);
  CopyTally tally;
  bool stopped = false;
  // Both bounds matter, as the list may change during a notice. If three entries shrink to one,
  // the run ends after the first; if they grow to five, it still ends at the three announced.
  for (int i = 0; !stopped && i < folder_count && i < request.folders.Count(); ++i) {
    const std::string folder = request.folders.EntryAt(i);
    observer.FolderReached(i, folder);
    const int source_count = request.sources.Count();
    context.ProtectSources(request.sources);
    for (int j = 0; j < source_count; ++j) {
      if (stop()) {
        stopped = true;
        break;
      }
      const std::string source = request.sources.PathAt(j);
      const std::string destination = DestinationPath(folder, source);
      // The step only refers to these two strings, so an observer must copy what it wants to keep
      // past this turn.
      const CopyStep step{source, destination, i, j};
      observer.CopyStarting(step);
      try {
        TellOutcome(observer, step,
                    request.method.Copy(source, destination, request.file_progress, context),
                    tally);
      } catch (const std::exception& error) {
        ++tally.failed;
        observer.Failed(step, error.what());
      } catch (...) {
        ++tally.failed;
        observer.Failed(step, "unknown failure");
      }
    }
  }
  try {
    // Runs before RunEnded() so that the observer hears of a failure here first; the tally does
    // not count it.
    request.method.Finish();
  } catch (const std::exception& error) {
    observer.FinishFailed(error.what());
  }
  observer.RunEnded(tally, stopped);
  return tally;
}

void RunCopy(const CopyRunParts& parts) {
  // Both bars are reset before the checks, so a refused run also leaves them at zero.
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
  BlockCopy method;
  WindowRunObserver observer(parts.folder_progress, parts.notices);
  // No stop callback is passed, so this run goes through to its end.
  RunCopies({parts.sources, parts.folders, method, observer, parts.file_progress, parts.listed});
}

}  // namespace tressel::core
