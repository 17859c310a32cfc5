#pragma once

#include <string>
#include <string_view>

namespace tressel::core {

// Why a copy was not made although nothing failed.
enum class SkipReason {
  // The destination is the source itself or another source of the run.
  kSameFile,
  // Something is already under the destination's name and the run keeps it.
  kExists,
  // Nothing is under the destination's name, and the run writes only over what is.
  kNotThere,
  // The file there is not older than its source.
  kNotOlder,
  // The file there already holds its source's bytes; counted as already there.
  kIdentical,
};

// One copy of a run: which file goes where.
struct CopyStep {
  const std::string& source;
  const std::string& destination;
  int folder;  // the position of its folder entry, from 0
  int file;    // the position of its source, from 0
};

// What a run has done so far.
struct CopyTally {
  long long copied = 0;
  long long skipped_same = 0;
  long long skipped_existing = 0;  // kExists and kIdentical
  long long skipped_absent = 0;
  long long skipped_not_older = 0;
  long long backed_up = 0;  // of the copies, those whose old file was kept as a backup
  long long failed = 0;
};

// Hears everything a copy run does, in order: the window's notices and progress bars
// and the command line's progress line and summary are two of these.
class CopyObserver {
 public:
  virtual ~CopyObserver() = default;

  // Before anything else; `folders` entries are to be filled.
  virtual void RunStarted(int folders) { (void)folders; }
  // Folder entry `folder` (from 0) is next.
  virtual void FolderReached(int folder, const std::string& entry) {
    (void)folder;
    (void)entry;
  }
  // A copy is about to begin.
  virtual void CopyStarting(const CopyStep& step) { (void)step; }
  virtual void Copied(const CopyStep& step) { (void)step; }
  // A copy written over a file that was there, where the method tells it apart;
  // `backed_up`: the old file was kept under its name and '~'. Counted as copied.
  virtual void Replaced(const CopyStep& step, bool backed_up) {
    (void)backed_up;
    Copied(step);
  }
  virtual void Skipped(const CopyStep& step, SkipReason reason) {
    (void)step;
    (void)reason;
  }
  // `reason` is the failure's message; the run goes on unless it was stopped.
  virtual void Failed(const CopyStep& step, std::string_view reason) {
    (void)step;
    (void)reason;
  }
  // What was written could not be made durable at the end of the run.
  virtual void FinishFailed(std::string_view reason) { (void)reason; }
  // Last of all. `stopped`: the run was asked to stop before its end.
  virtual void RunEnded(const CopyTally& tally, bool stopped) {
    (void)tally;
    (void)stopped;
  }
};

}  // namespace tressel::core
