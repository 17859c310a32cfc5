#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "core/copy/copy_observer.h"

namespace tressel::cli {

// How the command line reports a run.
struct ReportStyle {
  bool quiet = false;    // failures only
  bool dry_run = false;  // nothing is written: say what would be
  bool null = false;     // the dry run's destinations end with NUL, not a line break
  bool no_clobber = false;
  bool only_existing = false;   // the summary counts the copies not made: nothing there
  bool update = false;          // and those whose file there is not older
  bool skip_identical = false;  // and those already there
  bool backup = false;          // and the backups kept
};

// Why a copy was skipped, as the messages and the report say it.
std::string_view SkipReasonText(core::SkipReason reason);

// The command line's side of a copy run: the progress line, one line per failure,
// the dry run's destinations, and the summary.
class CopyReport final : public core::CopyObserver {
 public:
  // `sizes`: each file's size, for the progress line. `folders_not_read`: how many
  // folders the listing could not read, for the summary, asked when the run ends.
  CopyReport(const Console& console, ReportStyle style, std::vector<std::int64_t> sizes,
             std::function<long long()> folders_not_read);

  void RunStarted(int folders) override { folders_ = folders; }
  void CopyStarting(const core::CopyStep& step) override;
  void Copied(const core::CopyStep& step) override;
  void Skipped(const core::CopyStep& step, core::SkipReason reason) override;
  void Failed(const core::CopyStep& step, std::string_view reason) override;
  void FinishFailed(std::string_view reason) override;
  void RunEnded(const core::CopyTally& tally, bool stopped) override;

  core::ProgressIndicator& file_progress();
  // A failure was reported (a copy, or the flush at the end).
  bool failed() const { return failed_; }

 private:
  Console console_;
  ReportStyle style_;
  std::vector<std::int64_t> sizes_;
  TerminalProgress terminal_;
  core::NoProgress silent_;
  std::function<long long()> folders_not_read_;
  int folders_ = 0;
  bool failed_ = false;
};

}  // namespace tressel::cli
