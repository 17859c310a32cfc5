/*
 * Runs argument lists through ParseCommandLine and checks the Command or UsageError that comes
 * back. The cases sit in tables, one per group of options, each with its own struct, fixture and
 * parameterized test. A test first settles which alternative the result holds and only then reads
 * its fields, and a case that expects an error checks nothing but the message. Expected paths
 * written with '/' go through Native, so that one table serves Windows and the other systems.
 */
#include "cli/command_line.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::cli {
namespace {

// One row of the table. A non-empty `error` means that the message alone is checked, so mode,
// folder and files in such a row are fillers: ListWithoutFolder carries kList and never has it
// compared.
struct ParseCase {
  const char* name;
  std::vector<std::string_view> arguments;
  // Either the command's mode, folder and files, or the usage error's message.
  Command::Mode mode;
  std::string folder;
  std::vector<std::string> files;
  std::string error;
};

// Names the case in test names and failure messages.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

// A path of the tables as the command reaches the run: on Windows '/' separates as
// '\\' does there.
std::string Native(std::string path) {
#ifdef _WIN32
  // Works on the by-value parameter, so the table's own string stays as written. On Windows
  // "sub/a.txt" comes back as "sub\a.txt".
  std::ranges::replace(path, '/', '\\');
#endif
  return path;
}

std::vector<std::string> Native(std::vector<std::string> paths) {
  for (std::string& path : paths) {
    path = Native(std::move(path));
  }
  return paths;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.arguments);

  // An expected error ends the test here, because std::get<Command> would throw on a result that
  // holds a UsageError.
  if (!c.error.empty()) {
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.error);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  const Command& command = std::get<Command>(parsed);
  EXPECT_EQ(command.mode, c.mode);
  // The parser gets the arguments as the table writes them and has to hand back paths with the
  // system's separator, hence Native on the expected side only.
  EXPECT_EQ(command.folder, Native(c.folder));
  EXPECT_EQ(command.files, Native(c.files));
}

using Mode = Command::Mode;

// "-h" stands after an operand and before an unknown option and still gives help, with no folder
// kept. After "--" the words "-d" and "--list" are plain operands: the first is the folder, the
// second a file. A lone "-" and an empty string are operands too, so "" is a folder given and not
// a missing one, while "--" itself is none.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"Copy", {"/d", "/a", "b"}, Mode::kCopy, "/d", {"/a", "b"}, ""},
        ParseCase{"List", {"--list", "/d"}, Mode::kList, "/d", {}, ""},
        ParseCase{"ListAfterFolder", {"/d", "--list"}, Mode::kList, "/d", {}, ""},
        ParseCase{"Help", {"--help"}, Mode::kHelp, "", {}, ""},
        ParseCase{"ShortHelpWinsOverTheRest", {"/d", "-h", "--bogus"}, Mode::kHelp, "", {}, ""},
        ParseCase{"DashesEndOptions", {"--", "-d", "--list"}, Mode::kCopy, "-d", {"--list"}, ""},
        ParseCase{"LoneDashIsAName", {"-", "f"}, Mode::kCopy, "-", {"f"}, ""},
        ParseCase{"EmptyFolderIsAnOperand", {"", "f"}, Mode::kCopy, "", {"f"}, ""},
        ParseCase{"Nothing", {}, Mode::kCopy, "", {}, "no FOLDER given"},
        ParseCase{"NoFile", {"/d"}, Mode::kCopy, "", {}, "no FILE given"},
        ParseCase{"OnlyDashes", {"--"}, Mode::kCopy, "", {}, "no FOLDER given"},
        ParseCase{"Unknown", {"-x", "/d", "f"}, Mode::kCopy, "", {}, "unknown option -x"},
        ParseCase{"ListWithFile",
                  {"--list", "/d", "f"},
                  Mode::kList,
                  "",
                  {},
                  "--list takes one FOLDER and no FILE"},
        ParseCase{"ListWithoutFolder", {"--list"}, Mode::kList, "", {}, "no FOLDER given"}),
    tressel::test::CaseName());

struct OptionCase {
  const char* name;
  std::vector<std::string_view> arguments;
  // The rows fill these by position, so the order matters. "-nq0" reads true, false, true, true,
  // false, which is not the order of its letters.
  bool dry_run, no_clobber, null, quiet, no_sync;
  std::vector<std::string> excludes;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseOptionsTest : public ::testing::TestWithParam<OptionCase> {};

// Compares all five flags and the globs, also where the case leaves them unset, so an option that
// sets a neighbour's flag fails here.
TEST_P(ParseOptionsTest, SetsExactlyTheOptionsGiven) {
  const OptionCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.arguments);

  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  const Command& command = std::get<Command>(parsed);
  EXPECT_EQ(command.dry_run, c.dry_run);
  EXPECT_EQ(command.no_clobber, c.no_clobber);
  EXPECT_EQ(command.null, c.null);
  EXPECT_EQ(command.quiet, c.quiet);
  EXPECT_EQ(command.no_sync, c.no_sync);
  EXPECT_EQ(command.excludes, c.excludes);
  // Shows that an option's value is not taken for an operand: in ExcludeBothWays "a*" comes before
  // "/d", and the folder must still be "/d".
  EXPECT_EQ(command.folder, Native("/d"));
}

// --exclude takes the next argument whatever it looks like. In ExcludeTakesAnythingAsItsGlob
// "--list" becomes a glob; read as an option, it would be refused because of the file "f" beside
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsTest,
    ::testing::Values(
        OptionCase{"None", {"/d", "f"}, false, false, false, false, false, {}},
        OptionCase{"LongForms",
                   {"--dry-run", "--no-clobber", "--null", "--quiet", "--no-sync", "/d", "f"},
                   true,
                   true,
                   true,
                   true,
                   true,
                   {}},
        OptionCase{"GroupedShortForms", {"-nq0", "/d", "f"}, true, false, true, true, false, {}},
        OptionCase{"ExcludeBothWays",
                   {"--exclude", "a*", "/d", "--exclude=b?", "f"},
                   false,
                   false,
                   false,
                   false,
                   false,
                   {"a*", "b?"}},
        OptionCase{"ExcludeTakesAnythingAsItsGlob",
                   {"--exclude", "--list", "/d", "f"},
                   false,
                   false,
                   false,
                   false,
                   false,
                   {"--list"}},
        OptionCase{"ListWithNull", {"--list", "-0", "/d"}, false, false, true, false, false, {}}),
    tressel::test::CaseName());

// Scripts and POSIX-style shells on Windows write paths with '/', and the system's
// own calls take them: a FILE's name and every folder must be cut there too.
struct SeparatorCase {
  const char* name;
  std::string_view given;
  std::string on_windows;  // elsewhere the path stays as given
};

void PrintTo(const SeparatorCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineSeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(CommandLineSeparatorTest, FolderAndFilesAreCutWhereTheSystemCutsThem) {
  const SeparatorCase& c = GetParam();
#ifdef _WIN32
  const std::string expected = c.on_windows;
#else
  const std::string expected(c.given);
#endif
  // The same path stands as the folder and as the last file, so one case checks both uses. "a.txt"
  // between them has no separator and must come through unchanged.
  const std::vector<std::string_view> arguments = {c.given, "a.txt", c.given};
  const auto parsed = ParseCommandLine(arguments);

  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  const Command& command = std::get<Command>(parsed);
  EXPECT_EQ(command.folder, expected);
  EXPECT_EQ(command.files, (std::vector<std::string>{"a.txt", expected}));
}

// Outside the long path prefix each '/' becomes one '\' and nothing else changes:
// "Z:/tmp\tree/sub" gives "Z:\tmp\tree\sub". Neighbouring separators are not merged, or "//server"
// would lose the double start that marks a network share. "C:a/b.txt" gets no separator after its
// drive, since that would name another file.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSeparatorTest,
    ::testing::Values(
        SeparatorCase{"DriveAndSlashes", "C:/docs/a.txt", "C:\\docs\\a.txt"},
        SeparatorCase{"BothSeparators", "Z:/tmp\\tree/sub", "Z:\\tmp\\tree\\sub"},
        SeparatorCase{"Relative", "sub/a.txt", "sub\\a.txt"},
        SeparatorCase{"DriveRelative", "C:a/b.txt", "C:a\\b.txt"},
        SeparatorCase{"NetworkShare", "//server/share/a.txt", "\\\\server\\share\\a.txt"},
        SeparatorCase{"BackslashesAsThey", "C:\\docs\\a.txt", "C:\\docs\\a.txt"},
        // Behind \\?\ the system takes '/' as part of a name: it is left to say so.
        SeparatorCase{"LongPathPrefixTakenAsWritten", "\\\\?\\C:\\a/b", "\\\\?\\C:\\a/b"}),
    tressel::test::CaseName());

struct JobsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  int jobs;           // what the command holds; 0: left to the file system
  std::string error;  // the usage error, or empty
  // Left empty by the rows that are not about files; the test then skips the comparison. An empty
  // list here therefore cannot state that no file was parsed.
  std::vector<std::string> files = {};
};

void PrintTo(const JobsCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseJobsTest : public ::testing::TestWithParam<JobsCase> {};

TEST_P(ParseJobsTest, TakesAWholeNumberOfFoldersInEveryForm) {
  const JobsCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.arguments);
  if (!c.error.empty()) {
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.error);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  EXPECT_EQ(std::get<Command>(parsed).jobs, c.jobs);
  if (!c.files.empty()) {
    EXPECT_EQ(std::get<Command>(parsed).files, c.files);
  }
}

constexpr const char* kJobsNeeded = "-j needs a number of folders from 1 to 256";

// The limits are tried on both sides: 1 and 256 pass, 0 and 257 are refused. A typed zero is an
// error although the Command holds 0 when no number was given. In a group, j ends the letters:
// "-nj64" is n plus 64 jobs, and "-nqj" takes "3" from the next argument. Of "-j2" and "--jobs=5"
// the later one stays. NumberIsNotAFile names its files to show that "2" is used up by -j.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseJobsTest,
    ::testing::Values(JobsCase{"NotGiven", {"/d", "f"}, 0, ""},
                      JobsCase{"ShortApart", {"-j", "8", "/d", "f"}, 8, ""},
                      JobsCase{"ShortJoined", {"-j16", "/d", "f"}, 16, ""},
                      JobsCase{"ShortAfterOthers", {"-nqj", "3", "/d", "f"}, 3, ""},
                      JobsCase{"ShortJoinedAfterOthers", {"-nj64", "/d", "f"}, 64, ""},
                      JobsCase{"LongApart", {"--jobs", "1", "/d", "f"}, 1, ""},
                      JobsCase{"LongJoined", {"--jobs=256", "/d", "f"}, 256, ""},
                      JobsCase{"TheLastOneWins", {"-j2", "--jobs=5", "/d", "f"}, 5, ""},
                      JobsCase{"WithList", {"--list", "-j4", "/d"}, 4, ""},
                      JobsCase{"NumberIsNotAFile", {"-j", "2", "/d", "f", "g"}, 2, "", {"f", "g"}},
                      JobsCase{"Zero", {"-j0", "/d", "f"}, 0, kJobsNeeded},
                      JobsCase{"BeyondTheLimit", {"--jobs=257", "/d", "f"}, 0, kJobsNeeded},
                      JobsCase{"Negative", {"-j", "-3", "/d", "f"}, 0, kJobsNeeded},
                      JobsCase{"NotANumber", {"-j", "many", "/d", "f"}, 0, kJobsNeeded},
                      JobsCase{"TrailingLetters", {"-j4x", "/d", "f"}, 0, kJobsNeeded},
                      JobsCase{"Missing", {"/d", "f", "-j"}, 0, kJobsNeeded},
                      JobsCase{"EmptyLong", {"--jobs=", "/d", "f"}, 0, kJobsNeeded}),
    tressel::test::CaseName());

// Like help, --version comes before the complaint about an unknown option, here with "--bogus"
// after it and a folder before it. The mode is all that is checked.
TEST(ParseCommandLine, VersionWinsOverTheRest) {
  const std::vector<std::string_view> arguments = {"/d", "--version", "--bogus"};
  const auto parsed = ParseCommandLine(arguments);
  ASSERT_TRUE(std::holds_alternative<Command>(parsed));
  EXPECT_EQ(std::get<Command>(parsed).mode, Command::Mode::kVersion);
}

}  // namespace
}  // namespace tressel::cli

namespace tressel::cli {
namespace {

// The options of a roll-out: what each sets, and the combinations refused.
struct RollOutCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string error;  // empty: parsed, then the fields below hold
  // From here on the fields have the values of an option not given, so a row is written only as
  // far as the last one it changes: UpdateShort stops after false, true. A new field belongs at
  // the end, or the values in the rows below shift onto other members.
  bool only_existing = false;
  bool update = false;
  bool skip_identical = false;
  bool backup = false;
  int max_depth = 0;
  std::string report = {};
  std::string undo = {};
};

void PrintTo(const RollOutCase& c, std::ostream* os) {
  *os << c.name;
}

class RollOutOptionsTest : public ::testing::TestWithParam<RollOutCase> {};

TEST_P(RollOutOptionsTest, SetsWhatEachSays) {
  const RollOutCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.arguments);
  if (!c.error.empty()) {
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.error);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  const Command& command = std::get<Command>(parsed);
  EXPECT_EQ(command.only_existing, c.only_existing);
  EXPECT_EQ(command.update, c.update);
  EXPECT_EQ(command.skip_identical, c.skip_identical);
  EXPECT_EQ(command.backup, c.backup);
  EXPECT_EQ(command.max_depth, c.max_depth);
  EXPECT_EQ(command.report, Native(c.report));
  EXPECT_EQ(command.undo, Native(c.undo));
  // The mode is not in the table but follows from `undo`: kUndo where a path is expected there,
  // kCopy elsewhere. A case that parses as a list can therefore not be a row.
  EXPECT_EQ(command.mode, c.undo.empty() ? Command::Mode::kCopy : Command::Mode::kUndo);
}

constexpr const char* kDepthNeeded = "--max-depth needs a number of levels from 1";

// The two --no-clobber rows put it before and after its partner and expect the same message, so
// the order of the options does not matter. A dry run is refused together with --report but
// accepted with --undo. Rows that expect an error leave out the fields after it, as the test
// returns before comparing them.
INSTANTIATE_TEST_SUITE_P(
    Table, RollOutOptionsTest,
    ::testing::Values(
        RollOutCase{"Existing", {"--existing", "/d", "f"}, "", true},
        RollOutCase{"UpdateShort", {"-u", "/d", "f"}, "", false, true},
        RollOutCase{"UpdateLongGroupedShort", {"-nu", "/d", "f"}, "", false, true},
        RollOutCase{"UpdateLong", {"--update", "/d", "f"}, "", false, true},
        RollOutCase{"SkipIdentical", {"--skip-identical", "/d", "f"}, "", false, false, true},
        RollOutCase{"Backup", {"--backup", "/d", "f"}, "", false, false, false, true},
        RollOutCase{
            "MaxDepthApart", {"--max-depth", "2", "/d", "f"}, "", false, false, false, false, 2},
        RollOutCase{
            "MaxDepthJoined", {"--max-depth=1", "/d", "f"}, "", false, false, false, false, 1},
        RollOutCase{"MaxDepthZero", {"--max-depth=0", "/d", "f"}, kDepthNeeded},
        RollOutCase{"MaxDepthNotANumber", {"--max-depth", "deep", "/d", "f"}, kDepthNeeded},
        RollOutCase{"MaxDepthMissing", {"/d", "f", "--max-depth"}, kDepthNeeded},
        RollOutCase{"ReportApart",
                    {"--report", "r/run.jsonl", "/d", "f"},
                    "",
                    false,
                    false,
                    false,
                    false,
                    0,
                    "r/run.jsonl"},
        RollOutCase{"ReportJoined",
                    {"--report=run.jsonl", "/d", "f"},
                    "",
                    false,
                    false,
                    false,
                    false,
                    0,
                    "run.jsonl"},
        RollOutCase{"ReportMissing", {"/d", "f", "--report"}, "--report needs a FILE"},
        RollOutCase{"ReportEmpty", {"--report=", "/d", "f"}, "--report needs a FILE"},
        RollOutCase{"ReportOfADryRun",
                    {"-n", "--report", "r", "/d", "f"},
                    "--report records what a run writes: not with --dry-run"},
        RollOutCase{
            "Undo", {"--undo", "run.jsonl"}, "", false, false, false, false, 0, "", "run.jsonl"},
        RollOutCase{"UndoDryRun",
                    {"-n", "--undo=run.jsonl"},
                    "",
                    false,
                    false,
                    false,
                    false,
                    0,
                    "",
                    "run.jsonl"},
        RollOutCase{"UndoWithFolder",
                    {"--undo", "run.jsonl", "/d"},
                    "--undo takes its FOLDER from the REPORT: no FOLDER or FILE"},
        RollOutCase{"UndoWithBackup",
                    {"--backup", "--undo", "run.jsonl"},
                    "--undo goes only with --dry-run and --quiet"},
        RollOutCase{"UndoMissing", {"--undo"}, "--undo needs a REPORT"},
        RollOutCase{"NoClobberWithUpdate",
                    {"--no-clobber", "-u", "/d", "f"},
                    "--no-clobber leaves everything there: not with --existing, --update, "
                    "--skip-identical or --backup"},
        RollOutCase{"NoClobberWithBackup",
                    {"--backup", "--no-clobber", "/d", "f"},
                    "--no-clobber leaves everything there: not with --existing, --update, "
                    "--skip-identical or --backup"},
        RollOutCase{"ListWithUpdate",
                    {"--list", "-u", "/d"},
                    "--list copies nothing: only -0, -j, --exclude and --max-depth go with it"}),
    tressel::test::CaseName());

// Stands apart because the table's test expects kCopy or kUndo. "3" must go to --max-depth; left
// as an operand it would be refused, since --list takes a single one.
TEST(RollOutOptionsTest, ListTakesMaxDepth) {
  const std::vector<std::string_view> arguments = {"--list", "--max-depth", "3", "/d"};
  const auto parsed = ParseCommandLine(arguments);
  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  EXPECT_EQ(std::get<Command>(parsed).mode, Command::Mode::kList);
  EXPECT_EQ(std::get<Command>(parsed).max_depth, 3);
}

}  // namespace
}  // namespace tressel::cli
