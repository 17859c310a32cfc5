#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::core {

// What the window program's command line asks for: `Tressel [PATH]...`.
struct ProgramCommand {
  enum class Mode {
    kRun,         // open the window (or hand `paths` to the one that runs)
    kHelp,        // print the help on standard output, exit 0
    kVersion,     // print the version on standard output, exit 0
    kUsageError,  // print `error` and a hint on standard error, exit 2
  };
  Mode mode = Mode::kRun;
  std::vector<std::string> paths;  // as written, in order
  std::string error;
};

// Reads the arguments after the program's name. --help and --version win over
// whatever else the line holds; any other word that begins with '-' is an unknown
// option, unless it is a lone "-" or comes after "--".
ProgramCommand ParseProgramCommand(std::span<const std::string> arguments);

// The texts the program prints for those modes.
std::string ProgramHelpText();
std::string ProgramVersionLine(std::string_view version);
std::string ProgramUsageErrorText(std::string_view error);

inline constexpr int kUsageErrorExitCode = 2;

}  // namespace tressel::core
