#include "cli/command_line.h"

#include <string>

#include "platform/path_text.h"

namespace tressel::cli {

namespace {

// The help as it reads on POSIX; HelpText() puts it in this platform's words.
std::string_view PosixHelpText() {
  return "Usage: tressel-copy FOLDER FILE...\n"
         "       tressel-copy --list FOLDER\n"
         "\n"
         "Copies every FILE into every visible subfolder of FOLDER, at every depth,\n"
         "folder after folder, replacing files of the same name. FOLDER itself gets no\n"
         "copy. A subfolder whose name begins with '.' is skipped with everything below\n"
         "it; a link to a folder is neither listed nor entered, and a folder that can be\n"
         "reached twice (through a bind mount, say) is listed once. Subfolders are taken\n"
         "in pre-order, siblings in byte order of their names; each is FOLDER, '/', and\n"
         "the names leading to it, each followed by '/'.\n"
         "\n"
         "  --list    print those subfolders, one per line, and copy nothing\n"
         "  --help    print this text\n"
         "  --        end of options (for a FOLDER or FILE that begins with '-')\n"
         "\n"
         "A subfolder that cannot be read, or whose path is too long, is listed all the\n"
         "same, nothing below it is, and a warning line on standard error names it.\n"
         "\n"
         "Progress (folder i of F, bytes of the current file) appears on standard error\n"
         "when it is a terminal. Each failed copy is reported on its own line with its\n"
         "destination and the reason; the run goes on. Only regular files are written,\n"
         "never through a symbolic link: a link, folder, FIFO, socket or device under a\n"
         "FILE's name fails that copy and is left as it is, and so is a listed subfolder\n"
         "that was replaced before its copies. A destination that is one of the FILEs\n"
         "(however its path is spelled, hard links included) is skipped. A new copy\n"
         "takes its FILE's permission bits, less the umask; an existing one keeps its\n"
         "own. One summary line ends the run.\n"
         "\n"
         "Exit status: 0 when every copy succeeded and every folder could be read, 1 when\n"
         "any copy failed or any folder (FOLDER itself included) could not be read, 2 for\n"
         "a usage error (no FILE, a FOLDER that names no folder, a FOLDER without visible\n"
         "subfolders); nothing is copied after a usage error.\n";
}

// `text` with each `from` replaced by `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string_view HelpText() {
  // The separator and what makes a folder hidden are the platform's.
  static const std::string text =
      Replaced(Replaced(std::string(PosixHelpText()), "A subfolder whose name begins with '.'",
                        platform::kHiddenFolderName),
               "'/'", platform::kSeparatorName);
  return text;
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
