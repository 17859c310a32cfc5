// tressel-copy's options, run as a process over small trees made by each test.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_run.h"
#include "support/case_name.h"
#include "test_files.h"

namespace tressel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Cuts `text` into names that each end with `end`: "a\nb\n" gives a and b, with no empty third.
// Empty text gives no names. Text after the last end mark is not returned but fails the test.
std::vector<std::string> Split(const std::string& text, char end) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "the last name is not ended";
  return parts;
}

// Gives each test its own folder with a small tree and, beside it, two sources. The tree has six
// folders below its root: A, A/A1, A/cache, A/cache/deep, B and cache2. The root itself gets no
// copy, so one FILE makes six copies and two make twelve; the counts in the tests rest on that.
class CopyOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's in this buffer, so base_ can be taken from it only
    // after the call.
    std::string pattern = (fs::temp_directory_path() / "tressel-options-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    tree_ = (base_ / "tree").string();
    for (const char* folder : {"A/A1", "A/cache/deep", "B", "cache2"}) {
      fs::create_directories(fs::path(tree_) / folder);
    }
    fs::create_directories(base_ / "src");
    one_ = Source("one.txt", "one");
    two_ = Source("two.txt", "two");
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string Source(const std::string& name, const std::string& bytes) {
    const fs::path path = base_ / "src" / name;
    Write(path, bytes);
    return path.string();
  }
  ProcessResult Run(std::vector<std::string> arguments, const ProcessOptions& options = {}) {
    return RunProcess(kTresselCopy, arguments, options);
  }

  fs::path base_;
  std::string tree_;
  std::string one_;
  std::string two_;
};

// --- Dry run ------------------------------------------------------------------------

TEST_F(CopyOptions, DryRunPrintsEveryDestinationWritesNothingAndExitsAsTheRunWould) {
  Write(tree_ + "/B/one.txt", "old");
  // This folder belongs to the tree as well and gets copies of its own. Seven folders and two
  // FILEs make 14 destinations; one is blocked by the folder's name, which leaves 13.
  fs::create_directory(tree_ + "/A/A1/two.txt");  // this copy would fail
  const std::vector<std::string> before = FilesAndContentBelow(tree_);

  const ProcessResult dry = Run({"--dry-run", tree_, one_, two_});

  EXPECT_EQ(dry.exit_code, 1);
  EXPECT_EQ(FilesAndContentBelow(tree_), before);
  const std::string t = tree_;
  // ElementsAre fixes the order too: a folder before its subfolders, siblings by name, the FILEs
  // as given. The blocked A/A1/two.txt is not in this list and appears only in the messages.
  EXPECT_THAT(
      Split(dry.out, '\n'),
      ElementsAre(t + "/A/one.txt", t + "/A/two.txt", t + "/A/A1/one.txt",
                  t + "/A/A1/two.txt/one.txt", t + "/A/A1/two.txt/two.txt", t + "/A/cache/one.txt",
                  t + "/A/cache/two.txt", t + "/A/cache/deep/one.txt", t + "/A/cache/deep/two.txt",
                  t + "/B/one.txt", t + "/B/two.txt", t + "/cache2/one.txt",
                  t + "/cache2/two.txt"));
  EXPECT_THAT(dry.err, HasSubstr("would fail to copy " + two_ + " to " + t +
                                 "/A/A1/two.txt: Is a directory\n"));
  EXPECT_THAT(dry.err, HasSubstr("13 copies would be made, 0 skipped as the same file, 1 would "
                                 "fail\n"));

  // The real run writes exactly there.
  const ProcessResult real = Run({tree_, one_, two_});
  EXPECT_EQ(real.exit_code, 1);
  // The last part of a destination names its source, so each printed path can be checked for that
  // source's bytes. B/one.txt held "old" and must now hold "one".
  for (const std::string& destination : Split(dry.out, '\n')) {
    EXPECT_EQ(Read(destination), Read(base_ / "src" / fs::path(destination).filename()))
        << destination;
  }
}

TEST_F(CopyOptions, DryRunNamesTheSkipsWithTheirReason) {
  Write(tree_ + "/B/one.txt", "old");
  // A hard link is the source itself under a second name, so it is skipped as the same file even
  // with --no-clobber on. Of the six folders A is skipped for this and B for its old file; four
  // remain.
  fs::create_hard_link(one_, tree_ + "/A/one.txt");

  const ProcessResult dry = Run({"-n", "--no-clobber", tree_, one_});

  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_THAT(dry.err, HasSubstr("would skip " + tree_ + "/A/one.txt: it is one of the FILEs\n"));
  EXPECT_THAT(dry.err,
              HasSubstr("would skip " + tree_ + "/B/one.txt: something is already there\n"));
  EXPECT_THAT(dry.err, HasSubstr("4 copies would be made, 1 skipped as the same file, 1 already "
                                 "there, 0 would fail\n"));
  EXPECT_THAT(Split(dry.out, '\n'),
              ElementsAre(tree_ + "/A/A1/one.txt", tree_ + "/A/cache/one.txt",
                          tree_ + "/A/cache/deep/one.txt", tree_ + "/cache2/one.txt"));
}

// --- No clobber ---------------------------------------------------------------------

TEST_F(CopyOptions, NoClobberKeepsTheOldBytesAndCountsThem) {
  Write(tree_ + "/B/one.txt", "old bytes");
  // The link points to one of the FILEs, yet it counts as already there and not as the same file.
  // With B/one.txt that keeps two of twelve destinations, hence ten copies.
  fs::create_symlink(base_ / "src/two.txt", tree_ + "/A/two.txt");

  const ProcessResult result = Run({"--no-clobber", tree_, one_, two_});

  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "10 copies made, 0 skipped as the same file, 2 already there, 0 failed\n");
  EXPECT_EQ(Read(tree_ + "/B/one.txt"), "old bytes");
  EXPECT_EQ(Read(tree_ + "/B/two.txt"), "two");
  // Reading A/two.txt would give "two" from the link and from a copy alike, so the link itself is
  // checked.
  EXPECT_TRUE(fs::is_symlink(tree_ + "/A/two.txt"));
  EXPECT_EQ(Read(tree_ + "/A/one.txt"), "one");
}

// --- Exclude ------------------------------------------------------------------------

struct ExcludeCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> listed;  // below the tree
};

void PrintTo(const ExcludeCase& c, std::ostream* os) {
  *os << c.name;
}

class Exclude : public CopyOptions, public ::testing::WithParamInterface<ExcludeCase> {};

// Runs the same excludes through --list and through a copy, to show that both visit the same
// folders. The listing has to match in order; the files are compared in any order, but over the
// whole tree, so a copy in an excluded folder fails as a missing one does.
TEST_P(Exclude, FoldersThatMatchAreNeitherListedNorEntered) {
  const ExcludeCase& c = GetParam();
  std::vector<std::string> list = {"--list"};
  list.insert(list.end(), c.options.begin(), c.options.end());
  list.push_back(tree_);
  std::vector<std::string> copy = c.options;
  copy.insert(copy.end(), {"-q", tree_, one_});

  const ProcessResult listing = Run(list);
  const ProcessResult copied = Run(copy);

  std::vector<std::string> expected;
  std::vector<std::string> files;
  for (const std::string& folder : c.listed) {
    expected.push_back(tree_ + "/" + folder);
    files.push_back(folder + "one.txt=one");
  }
  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  EXPECT_THAT(Split(listing.out, '\n'), ElementsAreArray(expected));
  EXPECT_EQ(copied.exit_code, 0) << copied.err;
  EXPECT_THAT(FilesAndContentBelow(tree_), ::testing::UnorderedElementsAreArray(files));
}

// "cache*" takes out cache2 and A/cache, and with it A/cache/deep, whose own name does not match.
// "cach?" needs exactly five characters, so cache goes and cache2 stays. A glob is held against
// one folder name at a time, so "A/A1" matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Exclude,
    ::testing::Values(
        ExcludeCase{"None", {}, {"A/", "A/A1/", "A/cache/", "A/cache/deep/", "B/", "cache2/"}},
        ExcludeCase{"StarTakesTheWholeSubtree", {"--exclude", "cache*"}, {"A/", "A/A1/", "B/"}},
        ExcludeCase{"ExactNameWithEquals", {"--exclude=A"}, {"B/", "cache2/"}},
        ExcludeCase{"Repeated",
                    {"--exclude", "A1", "--exclude", "cache2"},
                    {"A/", "A/cache/", "A/cache/deep/", "B/"}},
        ExcludeCase{"Set", {"--exclude", "[AB]"}, {"cache2/"}},
        ExcludeCase{
            "QuestionMarkIsOneCharacter", {"--exclude", "cach?"}, {"A/", "A/A1/", "B/", "cache2/"}},
        ExcludeCase{"MatchesNamesNotPaths",
                    {"--exclude", "A/A1"},
                    {"A/", "A/A1/", "A/cache/", "A/cache/deep/", "B/", "cache2/"}}),
    tressel::test::CaseName());

// --- Names that end with NUL --------------------------------------------------------

TEST_F(CopyOptions, NulEndedNamesSurviveNewlinesAndEscapes) {
  // Ended by newlines, this name would read as two. NUL cannot be part of a file name, so it ends
  // each one without doubt.
  const std::string odd = "two\nlines \x1b[31mred";
  fs::create_directories(tree_ + "/B/" + odd);

  const ProcessResult listing = Run({"--list", "-0", tree_});
  const ProcessResult dry = Run({"-n0", tree_, one_});

  EXPECT_EQ(listing.exit_code, 0) << listing.err;
  EXPECT_THAT(
      Split(listing.out, '\0'),
      ElementsAre(tree_ + "/A/", tree_ + "/A/A1/", tree_ + "/A/cache/", tree_ + "/A/cache/deep/",
                  tree_ + "/B/", tree_ + "/B/" + odd + "/", tree_ + "/cache2/"));
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  const std::vector<std::string> destinations = Split(dry.out, '\0');
  // Six folders and the odd one make seven; the odd one comes sixth, after B, hence index 5. The
  // size is asserted first, or the index could run past the end.
  ASSERT_EQ(destinations.size(), 7u);
  EXPECT_EQ(destinations[5], tree_ + "/B/" + odd + "/one.txt");
}

// --- Names shown on a terminal ------------------------------------------------------

struct EscapeCase {
  const char* name;
  std::string folder;
  // TREE stands for the test's own tree, whose path is not known when the table is built; the test
  // puts it in.
  std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class EscapedNames : public CopyOptions, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapedNames, AreNeverWrittenRawInMessages) {
  const EscapeCase& c = GetParam();
  fs::create_directories(tree_ + "/" + c.folder + "/one.txt");  // a folder: the copy fails

  // With A and cache2 left out, B, the case's folder and the one.txt folder inside it remain. Just
  // one destination is blocked, which is why the whole of stderr can be compared with one line.
  const ProcessResult result = Run({"--exclude", "A", "--exclude", "cache2", tree_, one_});

  EXPECT_EQ(result.exit_code, 1);
  std::string shown = c.shown;
  shown.replace(shown.find("TREE"), 4, tree_);
  const std::string line =
      "tressel-copy: cannot copy " + one_ + " to " + shown + ": Is a directory\n";
  EXPECT_EQ(result.err, line);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
}

// Valid UTF-8 is shown bare. A control character or an invalid byte puts the whole path into
// $'...': newline and tab become \n and \t, other bytes three octal digits, so 0x1b is \033 and
// 0xFF is \377. Inside that form a quote needs a backslash of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapedNames,
    ::testing::Values(EscapeCase{"PlainUtf8", "\xD9\xBE", "TREE/\xD9\xBE/one.txt"},
                      EscapeCase{"Newline", "a\nb", "$'TREE/a\\nb/one.txt'"},
                      EscapeCase{"EscapeSequence", "\x1b[2Jx", "$'TREE/\\033[2Jx/one.txt'"},
                      EscapeCase{"InvalidUtf8", "bad\xFF", "$'TREE/bad\\377/one.txt'"},
                      EscapeCase{"QuoteBesideAControl", "it's\t", "$'TREE/it\\'s\\t/one.txt'"}),
    tressel::test::CaseName());

// --- Quiet and version --------------------------------------------------------------

TEST_F(CopyOptions, QuietPrintsNothingOnSuccessAndOnlyTheFailures) {
  const ProcessResult good = Run({"-q", tree_, one_}, {.stderr_terminal = true});
  fs::create_directory(tree_ + "/B/two.txt");
  const ProcessResult bad = Run({"--quiet", tree_, two_}, {.stderr_terminal = true});

  EXPECT_EQ(good.exit_code, 0);
  EXPECT_THAT(good.out, IsEmpty());
  EXPECT_THAT(good.err, IsEmpty());
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_THAT(bad.out, IsEmpty());
  // The terminal turns the program's '\n' into "\r\n", hence the '\r' that the tests without a
  // terminal do not expect.
  EXPECT_EQ(bad.err, "tressel-copy: cannot copy " + two_ + " to " + tree_ +
                         "/B/two.txt: Is a directory\r\n");
}

TEST_F(CopyOptions, VersionPrintsTheProgramsVersion) {
  const ProcessResult result = Run({"--version", "--bogus"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "tressel-copy " TRESSEL_PROJECT_VERSION "\n");
  EXPECT_THAT(result.err, IsEmpty());
}

// --- Signals ------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;
  // 128 plus the signal's number, as shells report it: 2 gives 130, 15 gives 143 and 1 gives 129.
  int exit_code;
  int jobs;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class StopSignal : public CopyOptions, public ::testing::WithParamInterface<SignalCase> {};

// Starts a run, waits until big copies are partly written, sends the signal, then checks the exit
// code, the messages and what is left in the tree. It forks by itself because it needs the child's
// process id while the run is still going.
TEST_P(StopSignal, RemovesEveryCopyInProgressAndEndsWithTheSummary) {
  const SignalCase& c = GetParam();
  // A sparse source reads fast but its copy writes every byte: long enough to be
  // caught in the middle.
  const fs::path big = base_ / "src/big.bin";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The shift is done in off_t, because 2 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
    ::close(fd);
  }
  const std::string out = (base_ / "out").string();
  const std::string jobs = "--jobs=" + std::to_string(c.jobs);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::execl(kTresselCopy.c_str(), kTresselCopy.c_str(), "--no-sync", jobs.c_str(), tree_.c_str(),
            one_.c_str(), big.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The big copies begun so far: one with one job, two at once with more.
  const auto big_copies = [&] {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(tree_, error)) {
      if (entry.path().filename() == "big.bin") {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  const auto begun = [&] {
    std::size_t count = 0;
    std::error_code error;
    for (const std::string& copy : big_copies()) {
      // A copy with some but not all of its bytes counts as in flight. A file gone between the
      // walk and this call sets `error` and is not counted.
      const auto size = fs::file_size(copy, error);
      count += !error && size > 0 && size < (std::uintmax_t{2} << 30);
    }
    return count;
  };
  const std::size_t wanted = c.jobs == 1 ? 1 : 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (begun() < wanted && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_GE(begun(), wanted) << "no copies caught in flight";
  ::kill(child, c.signal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
  EXPECT_THAT(big_copies(), IsEmpty());
  const std::string printed = Read(out);
  const std::string first = tree_ + "/A/big.bin";
  // One job works in a fixed order: A/one.txt is done, A/big.bin is caught, A/A1 is not begun.
  // That gives exactly 1 made and 1 failed. With more jobs the numbers vary, so the checks further
  // down derive them from the output.
  if (c.jobs == 1) {
    EXPECT_EQ(Read(tree_ + "/A/one.txt"), "one");
    EXPECT_FALSE(fs::exists(tree_ + "/A/A1/one.txt"));
    EXPECT_THAT(printed, HasSubstr("cannot copy " + big.string() + " to " + first +
                                   ": interrupted; the unfinished copy is removed\n"));
    EXPECT_THAT(printed, HasSubstr("tressel-copy: interrupted; the run ended early\n"
                                   "1 copies made, 0 skipped as the same file, 1 failed\n"));
    return;
  }
  // Every copy in flight is told as interrupted, in folder order, and counted.
  std::size_t interrupted = 0;
  std::string last_folder;
  for (const std::string& line : Lines(printed)) {
    if (line.find(": interrupted; the unfinished copy is removed") != std::string::npos) {
      ++interrupted;
      // rfind passes over the source's own "/big.bin" earlier in the line. What stands before the
      // destination is the same for each copy, so comparing the cut lines compares the folders,
      // and the strict comparison also refuses a folder told twice.
      const std::string folder = line.substr(0, line.rfind("/big.bin"));
      EXPECT_LT(last_folder, folder) << "told out of order: " << printed;
      last_folder = folder;
    }
  }
  // More copies may begin between the last look and the signal, so `wanted` is a lower bound and
  // the summary is held against the lines counted.
  EXPECT_GE(interrupted, wanted) << printed;
  EXPECT_THAT(printed, HasSubstr("tressel-copy: interrupted; the run ended early\n"));
  EXPECT_THAT(printed, HasSubstr(", 0 skipped as the same file, " + std::to_string(interrupted) +
                                 " failed\n"));
  // What was copied is whole.
  for (const std::string& file : FilesBelow(tree_)) {
    EXPECT_EQ(Read(fs::path(tree_) / file), "one") << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StopSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, 130, 1},
                                           SignalCase{"Terminate", SIGTERM, 143, 1},
                                           SignalCase{"HangUp", SIGHUP, 129, 1},
                                           SignalCase{"InterruptWithEightJobs", SIGINT, 130, 8},
                                           SignalCase{"TerminateWithEightJobs", SIGTERM, 143, 8},
                                           SignalCase{"HangUpWithEightJobs", SIGHUP, 129, 8}),
                         tressel::test::CaseName());

}  // namespace
}  // namespace tressel::test
