#include "support/case_name.h"
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::cli {
namespace {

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

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const auto parsed = ParseCommandLine(c.arguments);

  if (!c.error.empty()) {
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, c.error);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << std::get<UsageError>(parsed).message;
  const Command& command = std::get<Command>(parsed);
  EXPECT_EQ(command.mode, c.mode);
  EXPECT_EQ(command.folder, c.folder);
  EXPECT_EQ(command.files, c.files);
}

using Mode = Command::Mode;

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

}  // namespace
}  // namespace tressel::cli
