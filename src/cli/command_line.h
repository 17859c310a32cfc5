#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tressel::cli {

// What the command line asks for.
struct Command {
  enum class Mode { kHelp, kVersion, kList, kCopy, kUndo };
  Mode mode = Mode::kHelp;
  std::string folder;
  std::vector<std::string> files;
  // Folders whose names match one of these are neither listed nor entered.
  std::vector<std::string> excludes;
  bool dry_run = false;
  bool no_clobber = false;
  bool only_existing = false;   // --existing
  bool update = false;          // -u: replace only what is older
  bool skip_identical = false;  // leave what already holds the FILE's bytes
  bool backup = false;          // keep a replaced file as NAME~
  bool null = false;            // NUL after each listed name instead of a line break
  bool quiet = false;
  bool no_sync = false;
  // How many folders are filled at once; 0 until chosen from FOLDER's file system.
  int jobs = 0;
  // The deepest level of subfolders listed and entered (1: FOLDER's own); 0: all.
  int max_depth = 0;
  // Where --report writes the run's record; empty: nowhere.
  std::string report;
  // The report whose copies --undo takes back (Mode::kUndo).
  std::string undo;
};

// The most folders filled at once that -j takes.
inline constexpr int kMaxJobs = 256;

// A command line that cannot be run; `message` says why, in one line.
struct UsageError {
  std::string message;
};

// Reads the arguments after the program's name. "--" ends the options, so a
// FOLDER or FILE may begin with '-'. Short options may be grouped ("-nq").
std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments);

// The text that --help prints.
std::string_view HelpText();

// The line that --version prints.
std::string VersionLine();

}  // namespace tressel::cli
