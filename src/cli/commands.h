#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// Prints the folders that the window's listing of `folder` gives, one per line.
int ListCommand(const std::string& folder, const Console& console);

// Copies every file of `files` into every folder of that listing, folder after
// folder, and reports failures and a summary.
int CopyCommand(const std::string& folder, const std::vector<std::string>& files,
                const Console& console);

// Writes "tressel-copy: " and `message` as one line to `err`.
void Complain(std::FILE* err, const std::string& message);

}  // namespace tressel::cli
