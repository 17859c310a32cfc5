/*
 * Turns the program's arguments into a Command to act on, or into a UsageError with one line of
 * explanation, and supplies the help and version text. Parsing runs once from left to right; the
 * index into the arguments is passed by reference to the helpers that take an option's value, so a
 * value given as a separate argument is consumed together with its option. Which options may be
 * combined depends on the mode, and a late --list or --undo can still change that, so those checks
 * wait until the loop has ended. The help is one POSIX text whose fixed phrases are swapped for
 * the platform's, which ties its wording to HelpText().
 */
#include "cli/command_line.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "platform/path_text.h"

namespace tressel::cli {

namespace {

// The help as it reads on POSIX; HelpText() puts it in this platform's words.
std::string_view PosixHelpText() {
  // The view refers to a string literal, so it stays valid for the whole run. HelpText() searches
  // this text word for word for the sentence opening about names that begin with '.', for the
  // quoted '/', and on Windows for the blank line before "Options:". Rewording one of these, or
  // breaking a line inside it, leaves the POSIX wording in place without an error.
  return "Usage: tressel-copy [OPTION]... FOLDER FILE...\n"
         "  or:  tressel-copy --list [-0] [-j N] [--max-depth N] [--exclude GLOB]... FOLDER\n"
         "  or:  tressel-copy --undo REPORT [-n] [-q]\n"
         "\n"
         "Copies every FILE into every visible subfolder of FOLDER, at every depth,\n"
         "folder after folder, replacing files of the same name. FOLDER itself gets no\n"
         "copy. A subfolder whose name begins with '.' is skipped with everything below\n"
         "it; a link to a folder is neither listed nor entered, and a folder that can be\n"
         "reached twice (through a bind mount, say) is listed once. Subfolders are taken\n"
         "in pre-order, siblings by name as Windows lists them on NTFS (letter case\n"
         "aside, UTF-16 unit by unit: 10, 9, alpha, Beta, _u); each is FOLDER, '/', and\n"
         "the names leading to it, each followed by '/'.\n"
         "\n"
         "Options:\n"
         "  -n, --dry-run     write nothing; print each destination that would be\n"
         "                    written on standard output, and each that would be\n"
         "                    skipped or fail, with the reason, on standard error\n"
         "      --no-clobber  leave anything already under a FILE's name as it is,\n"
         "                    counted as already there\n"
         "      --existing    write only where a file of the FILE's name is already\n"
         "                    there; where none is, the copy is counted as not there\n"
         "  -u, --update      replace a file only when it is older than its FILE (by\n"
         "                    modification time, as finely as its file system keeps\n"
         "                    it); new copies are made as usual\n"
         "      --skip-identical  leave a file that already holds its FILE's bytes (the\n"
         "                    same size, then the same bytes) untouched, times and all,\n"
         "                    counted as already there\n"
         "      --backup      keep a file about to be replaced as NAME~ (only a regular\n"
         "                    file already under NAME~ is replaced by it); the new copy\n"
         "                    is then a new file\n"
         "      --max-depth N  list and enter subfolders down to N levels below FOLDER\n"
         "                    (1: its own subfolders only)\n"
         "      --report FILE  write a record of the run to FILE, one JSON object a line:\n"
         "                    one per copy begun, then the totals (see below)\n"
         "      --undo REPORT  take back what the run of REPORT wrote: remove each copy\n"
         "                    it created and put each backup back, each only while it\n"
         "                    still holds exactly what the run wrote\n"
         "      --exclude GLOB  neither list nor enter folders whose name matches GLOB\n"
         "                    ('*', '?' and [...] as in the shell); may be repeated\n"
         "  -0, --null        end each name of --list and --dry-run with a NUL byte\n"
         "                    instead of a line break, for xargs -0\n"
         "  -q, --quiet       no progress and no summary: only failures are printed\n"
         "      --no-sync     do not flush the copies to disk at the end of the run\n"
         "  -j, --jobs N      fill up to N folders at once, 1 to 256, and on a share\n"
         "                    read as many at once while listing\n"
         "                    (default: 32 on a network share or FUSE file system,\n"
         "                    elsewhere one per processor core, 2 to 8), the first\n"
         "                    while the rest are still being listed; the output is\n"
         "                    the same as with -j 1, which lists all, then makes one\n"
         "                    copy at a time; on a share, files of 16 MiB or more\n"
         "                    are copied two at a time whatever N is (on gvfs's\n"
         "                    SMB shares eight, on its NFS shares N)\n"
         "      --list        print the subfolders, one per line, and copy nothing\n"
         "  -h, --help        print this text and exit\n"
         "      --version     print the version and exit\n"
         "  --                end of options (for a FOLDER or FILE that begins with '-')\n"
         "\n"
         "A subfolder that cannot be read, or whose path is too long, is listed all the\n"
         "same, nothing below it is, and a warning line on standard error names it.\n"
         "\n"
         "Each copy writes over the file already there from its start and then cuts it\n"
         "to the FILE's length; a copy that fails midway, or is interrupted, removes its\n"
         "destination. At the end of the run each file system written to is flushed\n"
         "once, so that the summary line means the copies are on disk (--no-sync skips\n"
         "this).\n"
         "\n"
         "Progress (folder i of F, bytes of the current file) appears on standard error\n"
         "when it is a terminal. Each failed copy is reported on its own line with its\n"
         "destination and the reason; the run goes on. Names with control characters or\n"
         "invalid UTF-8 are shown quoted as $'...' in messages. Only regular files are\n"
         "written, never through a symbolic link: a link, folder, FIFO, socket or device\n"
         "under a FILE's name fails that copy and is left as it is. Each subfolder is\n"
         "opened from FOLDER down without following a link, so one that a link or a\n"
         "file has replaced before its copies (it or a folder above it) gets none; one\n"
         "deleted and made again gets them. A destination that is one of the FILEs\n"
         "(however its path is spelled, hard links included) is skipped. A new copy\n"
         "takes its FILE's permission bits, less the umask; an existing one keeps its\n"
         "own. One summary line ends the run.\n"
         "\n"
         "Ctrl+C, SIGTERM or SIGHUP removes every copy in progress, prints the summary\n"
         "of what was done and exits with 128 plus the signal's number.\n"
         "\n"
         "The report of --report holds one JSON object per line, written as the run\n"
         "goes: for each copy begun, in the order of the run, \"folder\" (FOLDER),\n"
         "\"destination\" (below FOLDER, names joined by '/'), \"file\" (the FILE),\n"
         "\"result\" (created, replaced, skipped, failed or interrupted), \"reason\"\n"
         "(for a skip or a failure), \"backup\" (true when NAME~ was kept), \"bytes\" and\n"
         "\"digest\" (the FILE's XXH3-128, as \"xxh3-128:\" and 32 hexadecimal digits,\n"
         "taken once when the run begins); last, an object with \"totals\": true, the\n"
         "counts of the summary line and \"interrupted\". Names are the bytes the system\n"
         "gave: a byte that is not part of valid UTF-8 is written as the escape \\udcXX\n"
         "(XX its value, 80 to ff), as Python's surrogateescape reads it back.\n"
         "An undo reads such a report, refuses it whole when it is malformed or has no\n"
         "totals, and takes back the copies from the last to the first: each is opened\n"
         "from FOLDER down without following a link; one that was edited, removed,\n"
         "replaced by something else or lies behind a link now is left and named\n"
         "with the reason, as is a replaced file that has no backup.\n"
         "\n"
         "Exit status:\n"
         "  0    every copy succeeded and every folder could be read (for an undo:\n"
         "       everything was taken back)\n"
         "  1    a copy failed or a folder (FOLDER itself included) could not be read\n"
         "       (for an undo: something was left)\n"
         "  2    usage error: an unknown option, no FILE, a FILE that is missing or not\n"
         "       a regular file, a FOLDER that names no folder or has no visible\n"
         "       subfolders, a REPORT that cannot be read or is refused; nothing is\n"
         "       copied or undone\n"
         "  130, 143, 129  interrupted by SIGINT, SIGTERM, SIGHUP\n"
         "\n"
         "Examples:\n"
         "  tressel-copy /srv/sites index.html logo.png\n"
         "      copy two files into every subfolder of /srv/sites\n"
         "  tressel-copy --dry-run --exclude 'cache*' /srv/sites index.html\n"
         "      show where the copies would go, leaving out cache folders\n"
         "  tressel-copy --list -0 /srv/sites | xargs -0 ls -d\n"
         "      hand the subfolders, whatever their names, to another program\n"
         "  tressel-copy --update --backup --report run.jsonl /srv/sites index.html\n"
         "      replace only older copies, keeping each as index.html~, and record it\n"
         "  tressel-copy --undo run.jsonl\n"
         "      take that run back\n";
}

// `text` with each `from` replaced by `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  // `from` must not be empty, since an empty string is found at every position. When `from` does
  // not occur, the text comes back unchanged.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    // The search resumes behind the inserted text, at `at + to.size()`, so a `to` that itself
    // contains `from` is not replaced again and the loop ends.
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// The text is put together on the first call and kept in a static, whose initialization the
// language makes safe between threads. The returned view therefore stays valid after the call,
// which a view of a local string would not.
std::string_view HelpText() {
  // The separator and what makes a folder hidden are the platform's.
  static const std::string text = [] {
    // The inner call runs first, so a quoted '/' inside the platform's words for a hidden folder
    // would be replaced too. The outer call reaches all three places that quote the separator: two
    // in the paragraph on subfolders and one in the description of the report.
    std::string help =
        Replaced(Replaced(std::string(PosixHelpText()), "A subfolder whose name begins with '.'",
                          platform::kHiddenFolderName),
                 "'/'", platform::kSeparatorName);
#ifdef _WIN32
    // The match takes in the line break that ends the paragraph above and the blank line after it.
    // The replacement gives back the first break, adds its sentence to that paragraph, and then
    // restores the blank line before the heading.
    help = Replaced(
        std::move(help), "\n\nOptions:\n",
        "\nFOLDER and each FILE may be written with forward slashes in place of '\\' too.\n"
        "\nOptions:\n");
#endif
    return help;
  }();
  return text;
}

// The std::string comes first so that each + appends to a string; two character arrays cannot be
// added.
std::string VersionLine() {
  return std::string("tressel-copy ") + TRESSEL_VERSION + "\n";
}

namespace {

// Shared by --jobs and the -j of a short group, so both spellings fail with the same words.
constexpr const char* kJobsNeeded = "-j needs a number of folders from 1 to 256";
static_assert(kMaxJobs == 256, "the message above and the help name the limit");

// The long options without a value, and what each sets.
bool Command::*LongFlag(std::string_view name) {
  // Returns a pointer to the member to set, so the caller needs one assignment for all these
  // options. Names must match whole: neither an abbreviation such as --dry nor a form with a value
  // such as --quiet=1 is found, and both end as unknown options.
  if (name == "--dry-run")
    return &Command::dry_run;
  if (name == "--no-clobber")
    return &Command::no_clobber;
  if (name == "--null")
    return &Command::null;
  if (name == "--quiet")
    return &Command::quiet;
  if (name == "--no-sync")
    return &Command::no_sync;
  if (name == "--existing")
    return &Command::only_existing;
  if (name == "--update")
    return &Command::update;
  if (name == "--skip-identical")
    return &Command::skip_identical;
  if (name == "--backup")
    return &Command::backup;
  // A null member pointer tests false, which lets the caller's chain of conditions go on to the
  // next branch.
  return nullptr;
}

// These letters set the same members as their long names. -h and -j are absent because the caller
// deals with them first: one ends the parse and the other takes a number.
bool Command::*ShortFlag(char letter) {
  switch (letter) {
    case 'n':
      return &Command::dry_run;
    case '0':
      return &Command::null;
    case 'q':
      return &Command::quiet;
    case 'u':
      return &Command::update;
    default:
      return nullptr;
  }
}

// The value of -j or --jobs: a whole number from 1 to kMaxJobs.
std::optional<int> JobsValue(std::string_view text) {
  int value = 0;
  // from_chars skips no blanks and takes no plus sign, so " 8" and "+8" are refused. It stops at
  // the first character that does not fit, which is why `end` is compared below: "8x" parses as 8
  // but leaves `end` at the x.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty text or a number too large for int sets `error`; "-3" parses and is then caught by
  // the range, as are 0 and 257.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs) {
    return std::nullopt;
  }
  return value;
}

// The number of -j or --jobs: `attached` when the option carries it, else the next
// argument, which `i` then moves past.
std::optional<int> JobsArgument(std::optional<std::string_view> attached,
                                std::span<const std::string_view> arguments, std::size_t& i) {
  // An attached value counts even when it is empty: "--jobs=" is refused and does not reach for
  // the next argument. When nothing is attached and no argument is left, `attached` stays unset
  // and the result is nullopt.
  if (!attached && i + 1 < arguments.size()) {
    attached = arguments[++i];
  }
  return attached ? JobsValue(*attached) : std::nullopt;
}

// The value of the long option `name` (given as "--name VALUE" or "--name=VALUE"),
// or nullopt when `argument` is not that option. `missing` is set when the value is
// absent or empty.
std::optional<std::string_view> LongValue(std::string_view name, std::string_view argument,
                                          std::span<const std::string_view> arguments,
                                          std::size_t& i, bool& missing) {
  // The caller passes one `missing` to several calls in a row, so each call starts it afresh.
  missing = false;
  if (argument == name) {
    // The option was recognized although its value is absent, so the result is an empty view and
    // not nullopt. With nullopt the caller would try its other branches and call the option
    // unknown.
    if (i + 1 == arguments.size()) {
      missing = true;
      return std::string_view();
    }
    // The next argument is taken whatever it looks like: "--report -n" names a report called -n
    // and does not set a dry run.
    const std::string_view value = arguments[++i];
    missing = value.empty();
    return value;
  }
  // The size test keeps the index name.size() within the argument. Requiring '=' there rejects
  // longer names such as --reporter, and splitting at that place keeps later signs in the value:
  // "--report=a=b" gives "a=b".
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    const std::string_view value = argument.substr(name.size() + 1);
    missing = value.empty();
    return value;
  }
  // `i` has not moved on this path, so the caller can offer the same argument to the next option.
  return std::nullopt;
}

// The value of --max-depth: a whole number from 1.
std::optional<int> DepthValue(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Zero is refused because max_depth uses it for "no limit", and the check for --undo reads it as
  // "not given". The upper bound is what an int holds; anything larger sets `error`.
  if (error != std::errc() || end != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

// --help and --version win over whatever else the line holds.
Command Answer(Command::Mode mode) {
  // A fresh Command drops the options read so far. The caller returns it at once, so arguments
  // after it are not looked at: "-h --bogus" still asks for the help.
  Command command;
  command.mode = mode;
  return command;
}

}  // namespace

std::variant<Command, UsageError> ParseCommandLine(std::span<const std::string_view> arguments) {
  Command command;
  // A Command starts out in the help mode, so copying has to be set here as what a line without
  // --list or --undo means.
  command.mode = Command::Mode::kCopy;
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" and an empty argument count as operands, and the size test also guarantees that
    // argument[1] exists in the branches below. Operands do not end the options: in "/srv a.txt
    // -n" the -n is still read as one.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      // The first "--" is dropped; a second one is an operand, since options_ended is tested
      // first.
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return Answer(Command::Mode::kHelp);
    } else if (argument == "--version") {
      return Answer(Command::Mode::kVersion);
    } else if (argument == "--list") {
      command.mode = Command::Mode::kList;
    } else if (argument == "--exclude" || argument.starts_with("--exclude=")) {
      if (argument == "--exclude") {
        if (i + 1 == arguments.size()) {
          return UsageError{"--exclude needs a GLOB"};
        }
        command.excludes.emplace_back(arguments[++i]);
      } else {
        // 10 is the length of "--exclude=".
        command.excludes.emplace_back(argument.substr(10));
      }
      // Both spellings meet here, so an empty pattern is refused whether it came as "--exclude="
      // or as an empty argument of its own.
      if (command.excludes.back().empty()) {
        return UsageError{"--exclude needs a GLOB"};
      }
    } else if (bool missing = false;
               const auto depth = LongValue("--max-depth", argument, arguments, i, missing)) {
      // `missing` is declared in this branch's condition and stays in scope for the rest of the
      // chain, which is how the --report and --undo branches can use it.
      const std::optional<int> value = missing ? std::nullopt : DepthValue(*depth);
      if (!value) {
        return UsageError{"--max-depth needs a number of levels from 1"};
      }
      command.max_depth = *value;
    } else if (const auto report = LongValue("--report", argument, arguments, i, missing)) {
      // An empty path must not get through: Command uses an empty `report` to say that no record
      // is wanted, so the option would be ignored silently.
      if (missing) {
        return UsageError{"--report needs a FILE"};
      }
      command.report = platform::CommandLinePath(*report);
    } else if (const auto undo = LongValue("--undo", argument, arguments, i, missing)) {
      if (missing) {
        return UsageError{"--undo needs a REPORT"};
      }
      command.undo = platform::CommandLinePath(*undo);
      command.mode = Command::Mode::kUndo;
    } else if (argument == "--jobs" || argument.starts_with("--jobs=")) {
      const std::optional<int> jobs = JobsArgument(
          argument == "--jobs" ? std::nullopt : std::optional(argument.substr(7)), arguments, i);
      if (!jobs) {
        return UsageError{kJobsNeeded};
      }
      command.jobs = *jobs;
    } else if (bool Command::*flag = LongFlag(argument)) {
      // LongFlag() has to be asked before the group branch and the unknown option at the end,
      // which take whatever is left.
      command.*flag = true;
    } else if (argument[1] != '-') {
      // What is left with a single dash is a group of letters, and it holds at least one because
      // the argument has two characters or more.
      const std::string_view letters = argument.substr(1);
      for (std::size_t at = 0; at < letters.size(); ++at) {
        const char letter = letters[at];
        if (letter == 'h') {
          return Answer(Command::Mode::kHelp);
        } else if (letter == 'j') {
          // The number follows, in the same argument (-j8, -nj8) or the next one.
          const std::optional<int> jobs = JobsArgument(
              at + 1 < letters.size() ? std::optional(letters.substr(at + 1)) : std::nullopt,
              arguments, i);
          // In "-nj8" the j is at index 1 and the number is "8", the rest of the group. A j at the
          // end takes the next argument, and "-jn" fails because "n" is no number.
          if (!jobs) {
            return UsageError{kJobsNeeded};
          }
          command.jobs = *jobs;
          // The rest of the group was the number, or the j was its last letter, so no letters
          // remain to be read.
          break;
        } else if (bool Command::*short_flag = ShortFlag(letter)) {
          command.*short_flag = true;
        } else {
          return UsageError{"unknown option -" + std::string(1, letter)};
        }
      }
    } else {
      // Reached by arguments with two dashes that no branch above knows, including a plain flag
      // given a value.
      return UsageError{"unknown option " + std::string(argument)};
    }
  }
  // Tested before the operands are required, because an undo is complete without any.
  if (command.mode == Command::Mode::kUndo) {
    if (!operands.empty()) {
      return UsageError{"--undo takes its FOLDER from the REPORT: no FOLDER or FILE"};
    }
    // dry_run and quiet are left out because they are allowed. The numbers are compared with 0,
    // which works as "not given" since neither parser accepts a 0. A new option that makes no
    // sense for an undo has to be added here.
    if (command.null || command.no_clobber || command.only_existing || command.update ||
        command.skip_identical || command.backup || command.max_depth != 0 ||
        !command.report.empty() || command.jobs != 0 || !command.excludes.empty() ||
        command.no_sync) {
      return UsageError{"--undo goes only with --dry-run and --quiet"};
    }
    return command;
  }
  if (operands.empty()) {
    return UsageError{"no FOLDER given"};
  }
  // The first operand is FOLDER for both remaining modes, listing and copying.
  command.folder = platform::CommandLinePath(operands.front());
  if (command.mode == Command::Mode::kList) {
    if (operands.size() > 1) {
      return UsageError{"--list takes one FOLDER and no FILE"};
    }
    // The options missing from this test are the ones the message permits. Each new option that
    // concerns only copying belongs in it, or --list would accept it without effect.
    if (command.dry_run || command.no_clobber || command.quiet || command.no_sync ||
        command.only_existing || command.update || command.skip_identical || command.backup ||
        !command.report.empty()) {
      return UsageError{"--list copies nothing: only -0, -j, --exclude and --max-depth go with it"};
    }
    return command;
  }
  // From here on the mode is copying, as the other modes have returned. The single operand was
  // taken as FOLDER, so none is left to copy.
  if (operands.size() == 1) {
    return UsageError{"no FILE given"};
  }
  if (command.null && !command.dry_run) {
    return UsageError{"-0 goes with --list or --dry-run"};
  }
  // The four others may be combined with one another, as in --update --backup; only --no-clobber
  // excludes them.
  if (command.no_clobber &&
      (command.only_existing || command.update || command.skip_identical || command.backup)) {
    return UsageError{
        "--no-clobber leaves everything there: not with --existing, --update, "
        "--skip-identical or --backup"};
  }
  if (!command.report.empty() && command.dry_run) {
    return UsageError{"--report records what a run writes: not with --dry-run"};
  }
  // Starts behind FOLDER and keeps the order given, repeats included: "/srv b a" gives the files b
  // and a. The result holds strings of its own, so it does not depend on the argument views after
  // the return.
  for (auto file = operands.begin() + 1; file != operands.end(); ++file) {
    command.files.push_back(platform::CommandLinePath(*file));
  }
  return command;
}

}  // namespace tressel::cli
