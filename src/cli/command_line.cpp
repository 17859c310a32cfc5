#include "cli/command_line.h"

namespace tressel::cli {

std::string_view HelpText() {
  return "Usage: tressel-copy FOLDER FILE...\n"
         "       tressel-copy --list FOLDER\n"
         "\n"
         "Copies every FILE into every visible subfolder of FOLDER, at every depth,\n"
         "folder after folder, replacing files of the same name. FOLDER itself gets no\n"
         "copy. A subfolder whose name begins with '.' is skipped with everything below\n"
         "it; a link to a folder counts as a folder unless it leads back to a folder\n"
         "above it. Subfolders are taken in pre-order, siblings in byte order of their\n"
         "names; each is FOLDER, '/', and the names leading to it, each followed by '/'.\n"
         "\n"
         "  --list    print those subfolders, one per line, and copy nothing\n"
         "  --help    print this text\n"
         "  --        end of options (for a FOLDER or FILE that begins with '-')\n"
         "\n"
         "Progress (folder i of F, bytes of the current file) appears on standard error\n"
         "when it is a terminal. Each failed copy is reported on its own line with its\n"
         "destination and the reason; the run goes on. A destination that is the source\n"
         "file itself is skipped. One summary line ends the run.\n"
         "\n"
         "Exit status: 0 when every copy succeeded, 1 when any failed, 2 for a usage\n"
         "error (no FILE, a FOLDER that names no folder, a FOLDER without visible\n"
         "subfolders); nothing is copied after a usage error.\n";
}

std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments) {
  Command command;
  command.mode = Command::Mode::kCopy;
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return Command{Command::Mode::kHelp, {}, {}};
    } else if (argument == "--list") {
      command.mode = Command::Mode::kList;
    } else {
      return UsageError{"unknown option " + std::string(argument)};
    }
  }

  if (operands.empty()) {
    return UsageError{"no FOLDER given"};
  }
  command.folder = operands.front();
  if (command.mode == Command::Mode::kList) {
    if (operands.size() > 1) {
      return UsageError{"--list takes one FOLDER and no FILE"};
    }
    return command;
  }
  if (operands.size() == 1) {
    return UsageError{"no FILE given"};
  }
  command.files.assign(operands.begin() + 1, operands.end());
  return command;
}

}  // namespace tressel::cli
