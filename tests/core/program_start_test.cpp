// The window program's command line and the message by which a start hands its
// paths to the window already running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/command_line_paths.h"
#include "core/startup/path_handover.h"
#include "core/startup/program_command.h"
#include "support/case_name.h"

namespace tressel::core {
namespace {

using Mode = ProgramCommand::Mode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  Mode mode;
  std::vector<std::string> paths;
  std::string error;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramCommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ProgramCommandLine, GivesTheModeAndThePathsInOrder) {
  const CommandCase& c = GetParam();
  const ProgramCommand command = ParseProgramCommand(c.arguments);
  EXPECT_EQ(command.mode, c.mode);
  EXPECT_EQ(command.paths, c.paths);
  EXPECT_EQ(command.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramCommandLine,
    ::testing::Values(
        CommandCase{"Nothing", {}, Mode::kRun, {}, ""},
        CommandCase{"Paths", {"/a", "b c", "/d/"}, Mode::kRun, {"/a", "b c", "/d/"}, ""},
        CommandCase{"Help", {"--help"}, Mode::kHelp, {}, ""},
        CommandCase{"VersionAfterPaths", {"/a", "--version"}, Mode::kVersion, {}, ""},
        CommandCase{"HelpWinsOverAnUnknownOption", {"-x", "--help"}, Mode::kHelp, {}, ""},
        CommandCase{
            "UnknownShortOption", {"/a", "-x"}, Mode::kUsageError, {}, "unknown option '-x'"},
        CommandCase{"UnknownLongOption",
                    {"--verbose", "--list"},
                    Mode::kUsageError,
                    {},
                    "unknown option '--verbose'"},
        CommandCase{"ALoneDashIsAPath", {"-"}, Mode::kRun, {"-"}, ""},
        CommandCase{"AfterTheEndOfOptionsEveryWordIsAPath",
                    {"--", "--help", "-x", "--"},
                    Mode::kRun,
                    {"--help", "-x", "--"},
                    ""}),
    test::CaseName());

TEST(ProgramTexts, HelpNamesTheUsageAndTheOptions) {
  EXPECT_THAT(ProgramHelpText(), HasSubstr("Usage: Tressel [PATH]...\n"));
  EXPECT_THAT(ProgramHelpText(), HasSubstr("--version"));
  EXPECT_EQ(ProgramVersionLine("1.3.0.0"), "Tressel 1.3.0.0\n");
  EXPECT_EQ(ProgramUsageErrorText("unknown option '-x'"),
            "Tressel: unknown option '-x'\nTry 'Tressel --help' for more information.\n");
}

#ifndef _WIN32
struct AbsoluteCase {
  const char* path;
  const char* current;
  const char* absolute;
};

class AbsolutePaths : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePaths, MeanTheSameFromAnyFolder) {
  EXPECT_EQ(AbsolutePath(GetParam().path, GetParam().current), GetParam().absolute);
}

INSTANTIATE_TEST_SUITE_P(Posix, AbsolutePaths,
                         ::testing::Values(AbsoluteCase{"/srv/a", "/home", "/srv/a"},
                                           AbsoluteCase{"a/b", "/home", "/home/a/b"},
                                           AbsoluteCase{"./a", "/home", "/home/a"},
                                           AbsoluteCase{".//./a", "/home", "/home/a"},
                                           AbsoluteCase{".", "/home", "/home"},
                                           AbsoluteCase{"../a", "/home/u", "/home/u/../a"},
                                           AbsoluteCase{"a", "/", "/a"},
                                           AbsoluteCase{".hidden", "/home", "/home/.hidden"}));

TEST(FolderText, LosesTrailingSeparatorsButARootKeepsItsOwn) {
  EXPECT_EQ(FolderTextOf("/srv/a//"), "/srv/a");
  EXPECT_EQ(FolderTextOf("/srv/a"), "/srv/a");
  EXPECT_EQ(FolderTextOf("/"), "/");
  EXPECT_EQ(FolderTextOf("///"), "/");
}
#endif

// ---- The hand-over message ----

std::string Body(const std::string& frame) {
  return frame.substr(kHandoverLengthBytes);
}

std::optional<std::size_t> LengthOf(const std::string& frame) {
  std::byte bytes[4];
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::byte>(frame[i]);
  }
  return HandoverBodyLength(bytes);
}

#ifdef _WIN32
const std::string kRootA = "C:\\a";
const std::string kRootB = "\\\\server\\share\\b \xD9\xBE";
#else
const std::string kRootA = "/a";
const std::string kRootB = "/srv/b \xD9\xBE\n";
#endif

TEST(Handover, PathsComeBackAsTheyWent) {
  const std::vector<std::string> paths = {kRootA, kRootB, kRootA};
  const std::optional<std::string> frame = HandoverFrame(paths);
  ASSERT_TRUE(frame);
  EXPECT_EQ(LengthOf(*frame), frame->size() - kHandoverLengthBytes);
  EXPECT_EQ(HandoverPaths(Body(*frame)), paths);
  const std::optional<std::string> none = HandoverFrame({});
  ASSERT_TRUE(none);
  EXPECT_EQ(HandoverPaths(Body(*none)), std::vector<std::string>{});
}

TEST(Handover, PathsThatMakeNoValidMessageAreNotSent) {
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{"relative"}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{""}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{kRootA + std::string(1, '\0') + "x"}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{kRootA + "\xFF"}));
  EXPECT_FALSE(
      HandoverFrame(std::vector<std::string>{kRootA + std::string(kHandoverMaxBodyBytes, 'x')}));
}

struct MalformedCase {
  const char* name;
  std::string body;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedHandover : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedHandover, IsRefusedWhole) {
  EXPECT_EQ(HandoverPaths(GetParam().body), std::nullopt);
}

const std::string kHeader(kHandoverHeader);
const std::string kA = kRootA + std::string(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Bodies, MalformedHandover,
    ::testing::Values(MalformedCase{"Empty", ""},
                      MalformedCase{"OtherHeader", "tressel-paths 2\n1\n" + kA},
                      MalformedCase{"NoCount", kHeader + "\n" + kA},
                      MalformedCase{"CountNotDecimal", kHeader + "x\n" + kA},
                      MalformedCase{"CountWithSign", kHeader + "+1\n" + kA},
                      MalformedCase{"CountWithLeadingZero", kHeader + "01\n" + kA},
                      MalformedCase{"CountTooHigh", kHeader + "2\n" + kA},
                      MalformedCase{"CountTooLow", kHeader + "1\n" + kA + kA},
                      MalformedCase{"CountBeyondAnyBody", kHeader + "18446744073709551615\n" + kA},
                      MalformedCase{"CountOverflows", kHeader + "99999999999999999999999\n" + kA},
                      MalformedCase{"LastPathUnended", kHeader + "1\n" + kRootA},
                      MalformedCase{"EmptyPath", kHeader + "2\n" + kA + std::string(1, '\0')},
                      MalformedCase{"RelativePath", kHeader + "1\nrelative" + std::string(1, '\0')},
                      MalformedCase{"InvalidUtf8",
                                    kHeader + "1\n" + kRootA + "\xC0\xAF" + std::string(1, '\0')},
                      MalformedCase{"OverTheLimit", kHeader + "1\n" + kRootA +
                                                        std::string(kHandoverMaxBodyBytes, 'x') +
                                                        std::string(1, '\0')}),
    test::CaseName());

TEST(Handover, LengthsOutsideTheLimitsAreRefusedBeforeTheBodyIsRead) {
  const auto length = [](std::uint32_t value) {
    std::byte bytes[4];
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<std::byte>((value >> (24 - 8 * i)) & 0xFF);
    }
    return HandoverBodyLength(bytes);
  };
  EXPECT_EQ(length(0), std::nullopt);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverHeader.size()) + 1), std::nullopt);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverHeader.size()) + 2),
            kHandoverHeader.size() + 2);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverMaxBodyBytes)), kHandoverMaxBodyBytes);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverMaxBodyBytes) + 1), std::nullopt);
  EXPECT_EQ(length(0xFFFFFFFFu), std::nullopt);
}

}  // namespace
}  // namespace tressel::core
