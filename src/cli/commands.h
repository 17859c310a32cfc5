#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace tressel::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Where the commands write: entries and the summary to `out`, messages to `err`,
// progress to `err` only when `progress` is set (a terminal).
struct Console {
  std::FILE* out;
  std::FILE* err;
  bool progress;
};

// Prints the folders that the window's listing of `command.folder` gives (less the
// excluded ones), one per line or each ended by NUL.
int ListCommand(const Command& command, const Console& console);

// Copies every file of `command.files` into every folder of that listing, folder
// after folder, as the command's options say, and reports failures and a summary.
// `stop_requested` ends the run early, the copy in progress removed.
int CopyCommand(const Command& command, const Console& console,
                const std::function<bool()>& stop_requested = {});

// Writes "tressel-copy: " and `message` as one line to `err`.
void Complain(std::FILE* err, const std::string& message);

}  // namespace tressel::cli
