#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tressel::cli {

// What the command line asks for.
struct Command {
  enum class Mode { kHelp, kList, kCopy };
  Mode mode = Mode::kHelp;
  std::string folder;
  std::vector<std::string> files;
};

// A command line that cannot be run; `message` says why, in one line.
struct UsageError {
  std::string message;
};

// Reads the arguments after the program's name. "--" ends the options, so a
// FOLDER or FILE may begin with '-'.
std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments);

// The text that --help prints.
std::string_view HelpText();

}  // namespace tressel::cli
