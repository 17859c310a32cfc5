// The window program's command line and the message by which a start hands its
// paths to the window already running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/command_line_paths.h"
#include "core/startup/path_handover.h"
#include "core/startup/program_command.h"
#include "platform/process_start.h"
#include "platform/session_socket.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#endif
#include "support/case_name.h"

namespace tressel::core {
namespace {

using Mode = ProgramCommand::Mode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One row of the command-line table: the arguments as typed, then the whole result expected. A row
// fills `paths` only for kRun and `error` only for kUsageError; elsewhere they are empty, and that
// emptiness is checked too.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  Mode mode;
  std::vector<std::string> paths;
  std::string error;
};

// GoogleTest finds this through the argument's namespace and prints a failing row by its name;
// without it the struct would be shown as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramCommandLine : public ::testing::TestWithParam<CommandCase> {};

// Comparing all three fields also shows what is dropped: "/a" followed by "-x" must give the error
// and no paths, not the error beside "/a".
TEST_P(ProgramCommandLine, GivesTheModeAndThePathsInOrder) {
  const CommandCase& c = GetParam();
  const ProgramCommand command = ParseProgramCommand(c.arguments);
  EXPECT_EQ(command.mode, c.mode);
  EXPECT_EQ(command.paths, c.paths);
  EXPECT_EQ(command.error, c.error);
}

// The rows fix which word decides. "--help" wins even after the unknown "-x", and of two unknown
// options the first is named, so "--verbose" "--list" reports "--verbose". The first "--" ends the
// options and is itself dropped; a second one is a path like any other word after it.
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

// The help is checked by fragments, so its other wording may change; the version line and the
// usage error are compared whole, with their line ends.
TEST(ProgramTexts, HelpNamesTheUsageAndTheOptions) {
  EXPECT_THAT(ProgramHelpText(), HasSubstr("Usage: Tressel [PATH]...\n"));
  EXPECT_THAT(ProgramHelpText(), HasSubstr("--version"));
  EXPECT_EQ(ProgramVersionLine("1.3.0.0"), "Tressel 1.3.0.0\n");
  EXPECT_EQ(ProgramUsageErrorText("unknown option '-x'"),
            "Tressel: unknown option '-x'\nTry 'Tressel --help' for more information.\n");
}

// The current folder is part of the row and is handed to AbsolutePath, so the test need not change
// the working folder of its own process.
struct AbsoluteCase {
  const char* path;
  const char* current;
  const char* absolute;
};

class AbsolutePaths : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePaths, MeanTheSameFromAnyFolder) {
  EXPECT_EQ(AbsolutePath(GetParam().path, GetParam().current), GetParam().absolute);
}

#ifdef _WIN32
// Paths that are already absolute come back untouched, even the forward slash in "c:/a". A
// relative one is joined to the current folder with one separator: "D:\\" already ends in one, so
// "a" gives "D:\\a" and not a doubled backslash.
INSTANTIATE_TEST_SUITE_P(Windows, AbsolutePaths,
                         ::testing::Values(AbsoluteCase{"C:\\a", "D:\\home", "C:\\a"},
                                           AbsoluteCase{"c:/a", "D:\\home", "c:/a"},
                                           AbsoluteCase{"\\\\server\\share\\b", "D:\\home",
                                                        "\\\\server\\share\\b"},
                                           AbsoluteCase{"a\\b", "D:\\home", "D:\\home\\a\\b"},
                                           AbsoluteCase{".\\a", "D:\\home", "D:\\home\\a"},
                                           AbsoluteCase{"a", "D:\\", "D:\\a"}));
#else
// Leading "." steps and their extra slashes go, so ".//./a" becomes "/home/a", but the dot of
// ".hidden" belongs to the name and stays. ".." is kept: folding "/home/u/../a" to "/home/a" as
// text would name another file where /home/u is a symbolic link.
INSTANTIATE_TEST_SUITE_P(Posix, AbsolutePaths,
                         ::testing::Values(AbsoluteCase{"/srv/a", "/home", "/srv/a"},
                                           AbsoluteCase{"a/b", "/home", "/home/a/b"},
                                           AbsoluteCase{"./a", "/home", "/home/a"},
                                           AbsoluteCase{".//./a", "/home", "/home/a"},
                                           AbsoluteCase{".", "/home", "/home"},
                                           AbsoluteCase{"../a", "/home/u", "/home/u/../a"},
                                           AbsoluteCase{"a", "/", "/a"},
                                           AbsoluteCase{".hidden", "/home", "/home/.hidden"}));

// A path of nothing but slashes must shrink to "/" and not to an empty text, which would no longer
// name the root.
TEST(FolderText, LosesTrailingSeparatorsButARootKeepsItsOwn) {
  EXPECT_EQ(FolderTextOf("/srv/a//"), "/srv/a");
  EXPECT_EQ(FolderTextOf("/srv/a"), "/srv/a");
  EXPECT_EQ(FolderTextOf("/"), "/");
  EXPECT_EQ(FolderTextOf("///"), "/");
}
#endif

// ---- The hand-over message ----

std::string Body(const std::string& frame) {
  // A frame is a length of kHandoverLengthBytes bytes followed by the body; HandoverPaths takes
  // the body alone.
  return frame.substr(kHandoverLengthBytes);
}

// Decodes the length at the front of a frame. It reads four characters without checking the size,
// so the frame must hold at least that many.
std::optional<std::size_t> LengthOf(const std::string& frame) {
  std::byte bytes[4];
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::byte>(frame[i]);
  }
  return HandoverBodyLength(bytes);
}

#ifdef _WIN32
const std::string kRootA = "C:\\a";
// The escapes spell one two-byte UTF-8 character, so a network path with a space and text beyond
// ASCII makes the round trip.
const std::string kRootB = "\\\\server\\share\\b \xD9\xBE";
#else
const std::string kRootA = "/a";
// The newline at the end is legal in a POSIX name. The count line of the message ends in a newline
// as well, so this path comes back intact only if paths are split at their zero bytes and not at
// line ends.
const std::string kRootB = "/srv/b \xD9\xBE\n";
#endif

// kRootA is sent twice to show that order and duplicates survive. An empty list is a valid message
// as well: it must come back as an empty list, which is distinct from the nullopt of a refused
// body.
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

// Each list holds one path that the receiving side would refuse or misread. A zero byte inside a
// path would end it early, 0xFF occurs nowhere in valid UTF-8, and the last path alone is longer
// than the largest body.
TEST(Handover, PathsThatMakeNoValidMessageAreNotSent) {
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{"relative"}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{""}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{kRootA + std::string(1, '\0') + "x"}));
  EXPECT_FALSE(HandoverFrame(std::vector<std::string>{kRootA + "\xFF"}));
  EXPECT_FALSE(
      HandoverFrame(std::vector<std::string>{kRootA + std::string(kHandoverMaxBodyBytes, 'x')}));
}

// The body is a std::string because the zero bytes in it have to be kept; a C string would stop at
// the first one.
struct MalformedCase {
  const char* name;
  std::string body;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedHandover : public ::testing::TestWithParam<MalformedCase> {};

// A body is taken whole or not at all. CountTooHigh, for one, holds a good path but announces two,
// and the result is nullopt and not a list of one.
TEST_P(MalformedHandover, IsRefusedWhole) {
  EXPECT_EQ(HandoverPaths(GetParam().body), std::nullopt);
}

const std::string kHeader(kHandoverHeader);
// One well-formed path with its ending zero byte. The byte is built with a count because the
// literal "\0" would convert to an empty string. kRootA has to stay defined above, since these
// constants are initialised in the order they are written.
const std::string kA = kRootA + std::string(1, '\0');

// Most rows break one rule and keep the rest, so the name says why the body is refused.
// 18446744073709551615 still fits 64 bits and has to fail against the size of the body, while the
// row of nines does not fit at all. In EmptyPath the count of 2 is right and only the second path,
// a lone zero byte, is wrong. The bytes C0 AF are an overlong form of '/', which UTF-8 forbids.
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

// The length is checked on its own, so a receiver can turn a message away before it makes room for
// the body. Both limits are tried at the last accepted value and at the first refused one.
TEST(Handover, LengthsOutsideTheLimitsAreRefusedBeforeTheBodyIsRead) {
  const auto length = [](std::uint32_t value) {
    std::byte bytes[4];
    for (int i = 0; i < 4; ++i) {
      // Highest byte first: the shifts are 24, 16, 8 and 0, so 258 becomes 0, 0, 1, 2.
      bytes[i] = static_cast<std::byte>((value >> (24 - 8 * i)) & 0xFF);
    }
    return HandoverBodyLength(bytes);
  };
  EXPECT_EQ(length(0), std::nullopt);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverHeader.size()) + 1), std::nullopt);
  // The shortest body is the header, one digit and a newline, as for a message with no paths;
  // hence header size plus 2 passes and plus 1 does not.
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverHeader.size()) + 2),
            kHandoverHeader.size() + 2);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverMaxBodyBytes)), kHandoverMaxBodyBytes);
  EXPECT_EQ(length(static_cast<std::uint32_t>(kHandoverMaxBodyBytes) + 1), std::nullopt);
  // All bits set would be -1 if the length were taken as a signed number, and would then slip
  // under an upper limit.
  EXPECT_EQ(length(0xFFFFFFFFu), std::nullopt);
}

#ifndef _WIN32
// ---- Where the hand-over socket lies ----

// Sets the session's variables for one test and puts the old ones back.
class SessionEnvironment {
 public:
  // Copies each value at once, because the text getenv points to may change with a later setenv.
  // nullopt records a variable that was not set, which differs from one set to an empty text.
  SessionEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Variables that were unset before are removed again, not left behind empty.
  ~SessionEnvironment() {
    for (const auto& [name, value] : saved_) {
      Set(name, value);
    }
  }
  // Changes the environment of the whole process. Only names listed in kNames are put back
  // afterwards, so a test that sets another variable has to add it there.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY",
                                           "XDG_SESSION_ID"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class SessionSocket : public ::testing::Test {
 protected:
  // Gives each test the same session in a runtime folder of its own, whatever desktop the tests
  // run under. The tressel folder is not made here: a test either makes it in the state it needs
  // or leaves that to SessionSocketName.
  void SetUp() override {
    SessionEnvironment::Set("XDG_RUNTIME_DIR", dir_.text());
    SessionEnvironment::Set("DISPLAY", ":0");
    SessionEnvironment::Set("WAYLAND_DISPLAY", std::nullopt);
    SessionEnvironment::Set("XDG_SESSION_ID", "3");
  }
  std::string Folder() const { return dir_ / "tressel"; }
  mode_t ModeOf(const std::string& path) const {
    // lstat looks at the entry itself and not at a link's target. The mask drops the file type and
    // keeps the permission, set-id and sticky bits, so a plain private folder gives exactly 0700.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
  }

  // Built with the fixture and so before SetUp runs, which is why it saves the caller's values and
  // not the test's.
  SessionEnvironment environment_;
  test::TempDir dir_;
};

TEST_F(SessionSocket, LiesInAFolderOnlyThisUserEnters) {
  const std::optional<std::string> name = platform::SessionSocketName();
  ASSERT_TRUE(name);
  EXPECT_EQ(std::filesystem::path(*name).parent_path(), Folder());
  EXPECT_EQ(ModeOf(Folder()), 0700u);
  EXPECT_THAT(*name, HasSubstr("session-" + std::to_string(::getuid()) + "-"));
  // Asked again with the folder now in place, the name must be the same, or a second start could
  // not find the first one's socket.
  EXPECT_EQ(platform::SessionSocketName(), name);
}

TEST_F(SessionSocket, ALooserFolderIsTightened) {
  ASSERT_EQ(::mkdir(Folder().c_str(), 0777), 0);
  // mkdir's mode is cut by the umask (022 would leave 0755), so chmod is needed to make the folder
  // really open to everyone.
  ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
  EXPECT_TRUE(platform::SessionSocketName());
  EXPECT_EQ(ModeOf(Folder()), 0700u);
}

// Giving a folder to another user takes root's rights, and the system must know the user nobody;
// without either, an assertion ends the test early.
TEST_F(SessionSocket, AnotherUsersFolderOrALinkIsRefused) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
  ASSERT_EQ(::chown(Folder().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_EQ(platform::SessionSocketName(), std::nullopt);

  // The second half replaces the foreign folder by a link to a folder this user owns, so the link
  // is the only ground left for refusal.
  std::filesystem::remove(Folder());
  std::filesystem::create_directory(dir_ / "elsewhere");
  std::filesystem::create_directory_symlink(dir_ / "elsewhere", Folder());
  EXPECT_EQ(platform::SessionSocketName(), std::nullopt);
}

TEST_F(SessionSocket, EveryDesktopSessionHasANameOfItsOwn) {
  const std::optional<std::string> first = platform::SessionSocketName();
  SessionEnvironment::Set("DISPLAY", ":1");
  const std::optional<std::string> other_display = platform::SessionSocketName();
  // DISPLAY goes back to its first value, so the Wayland name differs from the first one through
  // WAYLAND_DISPLAY alone.
  SessionEnvironment::Set("DISPLAY", ":0");
  SessionEnvironment::Set("WAYLAND_DISPLAY", "wayland-1");
  const std::optional<std::string> wayland = platform::SessionSocketName();
  ASSERT_TRUE(first && other_display && wayland);
  EXPECT_NE(*first, *other_display);
  EXPECT_NE(*first, *wayland);
  EXPECT_NE(*other_display, *wayland);
}
#endif

// --- when a start began --------------------------------------------------------------

#ifndef _WIN32
// The peer of a connection is the process that made it: a child connects and sends
// the beginning it reads of itself, which the listening end reads of its peer.
TEST(ProcessStart, OfThePeerIsWhenTheConnectingProcessBegan) {
  const std::optional<std::int64_t> own = platform::StartOfThisProcess();
  ASSERT_TRUE(own);
  test::TempDir dir;
  const std::string name = dir / "socket";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that a zero byte is left after the name: copy adds none, and the ending
  // comes from the zeroed address.
  ASSERT_LT(name.size(), sizeof address.sun_path);
  name.copy(address.sun_path, name.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the fork, so the child's connect finds a waiting socket and succeeds
  // even before accept is called.
  ASSERT_EQ(::listen(listener, 1), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit and must not return or use assertions: otherwise it would run
  // on into the remaining tests and its TempDir would remove the folder the parent still uses.
  if (child == 0) {
    const int out = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const std::optional<std::int64_t> begun = platform::StartOfThisProcess();
    // An unknown beginning is sent as -1, so the parent's read is still answered and the
    // comparison at the end fails instead.
    const std::int64_t told = begun.value_or(-1);
    const bool sent =
        ::connect(out, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(out, &told, sizeof told) == static_cast<ssize_t>(sizeof told);
    ::_exit(sent ? 0 : 1);
  }
  const int connection = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(connection, 0);
  std::int64_t told = 0;
  // Blocks until the child has written, which orders the two processes without a sleep.
  ASSERT_EQ(::read(connection, &told, sizeof told), static_cast<ssize_t>(sizeof told));
  // Asked while the child may already have ended: what was asked of a live peer is
  // checked below, with the child held until then by its unread exit status.
  const std::optional<std::int64_t> peer = platform::StartOfPeer(connection);
  int status = 0;
  // Reaping comes after StartOfPeer, since from here on the system may give the child's process
  // number to another process.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(connection);
  ::close(listener);
  // Checked only after the child is reaped and the sockets are closed, so a failure here leaves
  // nothing behind.
  ASSERT_TRUE(peer);
  EXPECT_EQ(*peer, told);
  // Equal is allowed: the child begins later, but both beginnings may fall into the same step of
  // the clock.
  EXPECT_GE(told, *own);
}

// Neither a regular file nor an invalid descriptor has a peer; both must give nullopt, not a
// made-up time or an exception.
TEST(ProcessStart, OfAnythingButAConnectionIsUnknown) {
  test::TempDir dir;
  const int file = ::open((dir / "file").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  EXPECT_EQ(platform::StartOfPeer(file), std::nullopt);
  ::close(file);
  EXPECT_EQ(platform::StartOfPeer(-1), std::nullopt);
}
#else
// The peer of a pipe that this process opened itself is this process.
TEST(ProcessStart, OfThePeerIsWhenTheConnectingProcessBegan) {
  const std::optional<std::int64_t> own = platform::StartOfThisProcess();
  ASSERT_TRUE(own);
  // The process number keeps test runs going on at the same time from meeting on one pipe.
  const std::wstring name =
      L"\\\\.\\pipe\\tressel-start-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE server =
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // A client may open a pipe as soon as it has been created, without ConnectNamedPipe, so one
  // thread can hold both ends here.
  HANDLE client = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  // Both ends belong to this process, so the times must match exactly. `own` was checked to hold a
  // value, so an unknown peer cannot pass as equal.
  EXPECT_EQ(platform::StartOfPeer(reinterpret_cast<std::intptr_t>(server)), own);
  ::CloseHandle(client);
  ::CloseHandle(server);
}
#endif

}  // namespace
}  // namespace tressel::core
