/*
 * Runs tressel-copy as a process of its own on a small folder tree and checks its exit status,
 * both output streams and the files left on disk. Each test gets a fresh temporary folder holding
 * the tree and, beside it, the source files, so that sources are not themselves listed or counted
 * as copies. Expected counts come from the four visible subfolders of that tree multiplied by the
 * number of sources, plus the folders a test adds. Two parameterised suites reuse the same
 * fixture: one changes the tree between two copies, the other goes through command lines that must
 * be refused before anything is copied.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/listing/collect_subfolders.h"
#include "core/listing/memory_folder_list.h"
#include "process_run.h"
#include "support/case_name.h"
#include "test_files.h"

namespace tressel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Spelled as UTF-8 bytes, so the name on disk does not depend on the compiler's character set.
// Four letters take eight bytes.
const std::string kPersian = "\xD9\xBE\xD9\x88\xD8\xB4\xD9\x87";  // "folder"

ProcessResult RunCopyTool(const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {}) {
  return RunProcess(kTresselCopy, arguments, options);
}

// The tree each test starts from. Its visible subfolders are A, A/A1, A/A2 and B, so one source
// makes four copies; .hidden and the folder C inside it must take no part. A test that adds a
// visible subfolder has to raise its expected counts.
class TresselCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tressel-cli-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this same buffer, so base_ can be taken from
    // it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    tree_ = (base_ / "tree").string();
    fs::create_directories(tree_ + "/A/A1");
    fs::create_directories(tree_ + "/A/A2");
    fs::create_directories(tree_ + "/B");
    fs::create_directories(tree_ + "/.hidden/C");
    fs::create_directories(base_ / "sources");
    // The one file in the tree before a run. A test that expects no copies compares the files
    // below the tree with this single name.
    Write(tree_ + "/already-there.txt", "x");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Makes a source outside the tree and returns its absolute path for the command line. An
  // absolute path begins with a slash, so even a file called "-dash" does not look like an option.
  std::string Source(const std::string& name, const std::string& bytes) {
    const fs::path path = base_ / "sources" / name;
    Write(path, bytes);
    return path.string();
  }

  fs::path base_;
  // Kept as text without a trailing slash. Tests append to it byte by byte, which lets them build
  // and compare doubled separators and names that are not valid UTF-8.
  std::string tree_;
};

TEST_F(TresselCopy, HelpExplainsBothFormsAndTheExitStatus) {
  const ProcessResult result = RunCopyTool({"--help"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.out, HasSubstr("Usage: tressel-copy [OPTION]... FOLDER FILE...\n"));
  EXPECT_THAT(result.out,
              HasSubstr("tressel-copy --list [-0] [-j N] [--max-depth N] [--exclude GLOB]... "
                        "FOLDER\n"));
  EXPECT_THAT(result.out, HasSubstr("tressel-copy --undo REPORT [-n] [-q]\n"));
  EXPECT_THAT(result.out, HasSubstr("\nExit status:\n  0 "));
  EXPECT_THAT(result.out, HasSubstr("\nExamples:\n  tressel-copy "));
  // Every option on a line of its own that begins with two spaces, as help2man reads.
  for (const char* option :
       {"  -n, --dry-run ", "      --no-clobber ", "      --exclude GLOB ", "  -0, --null ",
        "  -q, --quiet ", "      --no-sync ", "      --list ", "  -h, --help ", "      --version ",
        "      --existing ", "  -u, --update ", "      --skip-identical ", "      --backup ",
        "      --max-depth N ", "      --report FILE ", "      --undo REPORT "}) {
    // The newline put in front ties the option to the start of a line; a mention in the middle of
    // a sentence would not match.
    EXPECT_THAT(result.out, HasSubstr(std::string("\n") + option)) << option;
  }
  EXPECT_THAT(result.err, IsEmpty());
}

TEST_F(TresselCopy, ListPrintsExactlyWhatTheWindowsListingGives) {
  fs::create_directories(tree_ + "/" + kPersian + "/with space");
  // These two bytes cannot occur in UTF-8. The listing has to pass them through unchanged, not
  // replace or drop them.
  fs::create_directories(tree_ + "/bad\xFF\xFE/x");
  const ProcessResult result = RunCopyTool({"--list", tree_});

  core::MemoryFolderList expected;
  // The expected text comes from the listing code itself, called in this process, so the test
  // compares the program's output with the library's result and not with a second copy of its
  // rules.
  core::CollectSubfolders(tree_ + "/", core::kFolderListingFilter, expected, true, true, 0);
  std::string text;
  for (int i = 0; i < expected.Count(); ++i) {
    text += expected.EntryAt(i) + "\n";
  }
  EXPECT_EQ(result.exit_code, 0);
  // Four folders from the fixture and four made above: the Persian one, "with space", the bad one
  // and x. The fixed number keeps two equally short or empty listings from passing as a match.
  EXPECT_EQ(expected.Count(), 8);
  EXPECT_EQ(result.out, text);
  EXPECT_THAT(result.err, IsEmpty());
  EXPECT_EQ(Lines(result.out)[0], tree_ + "/A/");
  // Listing must leave the tree's files as they were.
  EXPECT_THAT(FilesBelow(tree_), ::testing::ElementsAre("already-there.txt"));
}

TEST_F(TresselCopy, ListTakesSiblingsInTheOrderWindowsListsThem) {
  // Made in the reverse of that order; bytes would put "_u" before "alpha".
  for (const char* folder : {"B/_u", "B/Zeta", "B/beta2", "B/Beta", "B/alpha", "B/9", "B/10"}) {
    fs::create_directories(tree_ + "/" + folder);
  }
  const ProcessResult result = RunCopyTool({"--list", tree_});

  EXPECT_EQ(result.exit_code, 0) << result.err;
  // A folder comes before its own subfolders, and all of those before its next sibling: A, A/A1,
  // A/A2, then B.
  std::vector<std::string> expected = {"A/", "A/A1/", "A/A2/", "B/"};
  // Digits compare one by one, so "10" precedes "9"; letters compare without regard to case, so
  // Beta stands between alpha and beta2; the underscore comes last here.
  for (const char* name : {"10", "9", "alpha", "Beta", "beta2", "Zeta", "_u"}) {
    expected.push_back(std::string("B/") + name + "/");
  }
  for (std::string& entry : expected) {
    entry = tree_ + "/" + entry;
  }
  EXPECT_EQ(Lines(result.out), expected);
}

TEST_F(TresselCopy, ListKeepsADoubledSeparatorAsTheWindowDoes) {
  // The folder is given with its slash and the listing still adds its own, so entries begin with
  // the tree's path and two slashes. The text the user typed is kept as it is.
  const ProcessResult result = RunCopyTool({"--list", tree_ + "/"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{tree_ + "//A/", tree_ + "//A/A1/",
                                                         tree_ + "//A/A2/", tree_ + "//B/"}));
}

TEST_F(TresselCopy, ListWhoseOutputCannotBeWrittenFails) {
  // /dev/full opens normally but refuses every write with ENOSPC, whose message is expected below.
  // A listing that could not be delivered must not end with status 0.
  const ProcessResult result =
      RunCopyTool({"--list", tree_}, {.stderr_terminal = false, .stdout_path = "/dev/full"});

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("No space left on device"));
}

TEST_F(TresselCopy, CopiesEveryFileIntoEveryVisibleSubfolderByteForByte) {
  fs::create_directories(tree_ + "/" + kPersian);
  fs::create_directories(tree_ + "/bad\xFF\xFE");
  // 3 * 8194 + 5 + 3 = 24590 bytes. The last three differ from the rest, so a copy with a lost or
  // repeated tail does not compare equal.
  const std::string big = std::string(3 * 8194 + 5, 'b') + "end";
  // Besides the large file, the sources cover a name with a space and Persian letters, an empty
  // file whose name is not valid UTF-8, and a name that begins with a dash.
  const std::vector<std::string> sources = {Source("one.bin", big),
                                            Source("two " + kPersian + ".txt", "second"),
                                            Source("raw\xFF.dat", ""), Source("-dash", "d")};

  // Everything after "--" is taken as a folder or file, not as an option.
  std::vector<std::string> arguments = {"--", tree_};
  arguments.insert(arguments.end(), sources.begin(), sources.end());
  const ProcessResult result = RunCopyTool(arguments);

  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Six visible folders, the fixture's four and the two made above, times four sources.
  EXPECT_EQ(result.out, "24 copies made, 0 skipped as the same file, 0 failed\n");
  EXPECT_THAT(result.err, IsEmpty());
  // c_str() gives each element of the braced list the type const char*; mixed with a std::string,
  // the list would have no single type to deduce.
  for (const std::string folder : {"A", "A/A1", "A/A2", "B", kPersian.c_str(), "bad\xFF\xFE"}) {
    for (const std::string& source : sources) {
      const fs::path copy = fs::path(tree_) / folder / fs::path(source).filename();
      // Read also returns an empty text for a missing file, so for the empty source it is the
      // count of 24 above that shows its copies were made.
      EXPECT_EQ(Read(copy), Read(source)) << copy;
    }
  }
  // FOLDER itself receives no copy, only the folders below it, and a hidden folder shuts out its
  // whole branch.
  EXPECT_FALSE(fs::exists(tree_ + "/one.bin"));
  EXPECT_FALSE(fs::exists(tree_ + "/.hidden/one.bin"));
  EXPECT_FALSE(fs::exists(tree_ + "/.hidden/C/one.bin"));
}

// --- A writer in the tree between the listing and the copies -----------------------

struct ChangeCase {
  const char* name;
  const char* folder;               // below the tree, changed once A/s.txt has been copied
  const char* to;                   // TRESSEL_TEST_CHANGE_TO; "link:" leads to the folder outside
  // The length of this list also fixes the expected summary and exit status: with one source, 4
  // minus it are made, and a single failure is enough for status 1.
  std::vector<std::string> failed;  // destinations below the tree, in order
  std::vector<std::string> files;   // and content, below the tree afterwards
};

// GoogleTest finds this overload through the type's namespace and prints the name instead of the
// bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class TreeChangedMidRun : public TresselCopy, public ::testing::WithParamInterface<ChangeCase> {};

// A preloaded library changes the tree as soon as A/s.txt has been copied: the named folder is
// moved to "<folder>-moved" and a folder, a link or a file takes its place. The run goes on with
// the listing it made before that. A new real folder is accepted, but a link or a file on the way
// down from FOLDER must fail that copy with nothing written.
TEST_P(TreeChangedMidRun, ListedFoldersAreOpenedFromFolderDownWithoutALink) {
  const ChangeCase& c = GetParam();
  // Folders outside with the tree's names, where a link would lead the copies.
  fs::create_directories(base_ / "outside/A1");
  // If A becomes a link to "outside", the listed paths A/A1 and A/A2 would resolve to this folder
  // and its neighbour, so a copy that followed the link would succeed and be found here.
  fs::create_directories(base_ / "outside/A2");
  const std::string source = Source("s.txt", "s");
  std::string to = c.to;
  // The case table is built before any temporary folder exists, so the link's target is completed
  // here.
  if (to == "link:") {
    to += (base_ / "outside").string();
  }
  ProcessOptions options;
  options.environment = {"LD_PRELOAD=" + std::string(TRESSEL_CLOSE_FAILURE_PRELOAD),
                         "TRESSEL_TEST_CHANGE_AFTER=/tree/A/s.txt",
                         "TRESSEL_TEST_CHANGE_FOLDER=" + tree_ + "/" + c.folder,
                         "TRESSEL_TEST_CHANGE_TO=" + to};
  // AddressSanitizer stops a program at startup when another library is loaded ahead of its
  // runtime, as LD_PRELOAD does. The check is turned off after any options already in the
  // environment, which stay in force.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":verify_asan_link_order=0");

  // One copy at a time: the change comes between two copies in a known order.
  const ProcessResult result = RunCopyTool({"-j", "1", tree_, source}, options);

  // Proves that the change took place. FolderMadeAgain expects the same copies as an undisturbed
  // run, so without this check it would pass even if the library had done nothing.
  ASSERT_TRUE(fs::exists(tree_ + "/" + c.folder + "-moved")) << "the tree was not changed";
  EXPECT_EQ(result.out, std::to_string(4 - c.failed.size()) +
                            " copies made, 0 skipped as the same file, " +
                            std::to_string(c.failed.size()) + " failed\n");
  EXPECT_EQ(result.exit_code, c.failed.empty() ? 0 : 1) << result.err;
  std::vector<std::string> lines;
  for (const std::string& destination : c.failed) {
    // Cuts the seven characters of "B/s.txt" to "B/". The slash stays, because the message names
    // the folder with it.
    const std::string folder = destination.substr(0, destination.size() - 5);  // less s.txt
    lines.push_back("tressel-copy: cannot copy " + source + " to " + tree_ + "/" + destination +
                    ": " + tree_ + "/" + folder +
                    ": a link or a file has taken the place of this folder, or of one above "
                    "it, since the listing; nothing written");
  }
  // Compares all of stderr, so an extra line, a missing one or a different order fails.
  EXPECT_EQ(Lines(result.err), lines);
  // The main guarantee: nothing was written through the link.
  EXPECT_THAT(FilesBelow(base_ / "outside"), IsEmpty());
  // The walk does not enter a linked folder, so what lies behind the link is not counted as part
  // of the tree. The comparison ignores order, so a case may list its files in whatever order
  // reads best.
  EXPECT_THAT(FilesAndContentBelow(tree_), ::testing::UnorderedElementsAreArray(c.files));
}

// Copies go to A, A/A1, A/A2 and B in turn, and the change follows the first. Changing B therefore
// leaves three copies made before it is reached. Changing A spoils only the two folders below it:
// its own copy already exists and moves along to A-moved/s.txt, while B is still served. In the
// last case "B=" means that the file put in the folder's place is still empty.
INSTANTIATE_TEST_SUITE_P(
    Changes, TreeChangedMidRun,
    ::testing::Values(
        ChangeCase{
            "FolderMadeAgain",
            "B",
            "folder",
            {},
            {"already-there.txt=x", "A/s.txt=s", "A/A1/s.txt=s", "A/A2/s.txt=s", "B/s.txt=s"}},
        ChangeCase{"FolderSwappedForALink",
                   "B",
                   "link:",
                   {"B/s.txt"},
                   {"already-there.txt=x", "A/s.txt=s", "A/A1/s.txt=s", "A/A2/s.txt=s"}},
        ChangeCase{"FolderAboveOthersSwappedForALink",
                   "A",
                   "link:",
                   {"A/A1/s.txt", "A/A2/s.txt"},
                   {"already-there.txt=x", "A-moved/s.txt=s", "B/s.txt=s"}},
        ChangeCase{"FolderSwappedForAFile",
                   "B",
                   "file",
                   {"B/s.txt"},
                   {"already-there.txt=x", "A/s.txt=s", "A/A1/s.txt=s", "A/A2/s.txt=s", "B="}}),
    tressel::test::CaseName());

TEST_F(TresselCopy, FailedCopiesAreReportedFolderByFolderAndTheRunGoesOn) {
  // A folder where a file is expected fails for root too. It is a subfolder like
  // any other, so it gets its own copies.
  fs::create_directory(tree_ + "/A/A2/good.txt");
  // Each of these two folders blocks one destination and adds one subfolder to be served.
  fs::create_directory(tree_ + "/B/other.txt");
  const std::string good = Source("good.txt", "good");
  const std::string other = Source("other.txt", "other");

  const ProcessResult result = RunCopyTool({tree_, good, other});

  EXPECT_EQ(result.exit_code, 1);
  // Six folders times two sources make twelve attempts, less the two that meet a folder where the
  // file should go.
  EXPECT_EQ(result.out, "10 copies made, 0 skipped as the same file, 2 failed\n");
  const std::vector<std::string> lines = Lines(result.err);
  // An assertion that ends the test, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u) << result.err;
  // One line per failure, naming the destination once, and the reason.
  EXPECT_EQ(lines[0], "tressel-copy: cannot copy " + good + " to " + tree_ +
                          "/A/A2/good.txt: Is a directory");
  EXPECT_EQ(lines[1],
            "tressel-copy: cannot copy " + other + " to " + tree_ + "/B/other.txt: Is a directory");
  EXPECT_EQ(Read(tree_ + "/A/A1/good.txt"), "good");
  EXPECT_EQ(Read(tree_ + "/B/good.txt"), "good");
  // The folder that blocked one copy still receives both files itself, so a failure ends neither
  // the run nor the work in that branch.
  EXPECT_EQ(Read(tree_ + "/A/A2/good.txt/good.txt"), "good");
  EXPECT_EQ(Read(tree_ + "/A/A2/good.txt/other.txt"), "other");
}

TEST_F(TresselCopy, SourceInsideADestinationIsSkippedAsTheSameFile) {
  Write(tree_ + "/B/inside.txt", "keep me");

  // For B, source and destination are one file. Opening it for writing as a destination could
  // empty it before it is read, so it has to be recognised first; the other three folders get
  // normal copies.
  const ProcessResult result = RunCopyTool({tree_, tree_ + "/B/inside.txt"});

  // A skipped file is not a failure, so the status stays 0.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "3 copies made, 1 skipped as the same file, 0 failed\n");
  EXPECT_EQ(Read(tree_ + "/B/inside.txt"), "keep me");
  EXPECT_EQ(Read(tree_ + "/A/A1/inside.txt"), "keep me");
}

TEST_F(TresselCopy, ProgressAppearsOnATerminalOnly) {
  const std::string source = Source("p.bin", std::string(20000, 'p'));

  const ProcessResult piped = RunCopyTool({tree_, source});
  // The same command again, with a terminal as stderr. The copies of the first run are in place by
  // now and are made anew, so both summaries must agree.
  const ProcessResult shown =
      RunCopyTool({tree_, source}, {.stderr_terminal = true, .stdout_path = {}});

  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_THAT(piped.err, IsEmpty());
  EXPECT_EQ(shown.exit_code, 0);
  // The first progress text comes before any byte is copied and already knows the totals: four
  // folders, 20000 bytes.
  EXPECT_THAT(shown.err, HasSubstr("folder 1 of 4: 0 of 20000 bytes"));
  EXPECT_THAT(shown.err, HasSubstr("folder 4 of 4: "));
  EXPECT_THAT(shown.err, Not(HasSubstr("folder 5")));
  // Progress goes to stderr alone, so a script reading stdout sees the same text either way.
  EXPECT_EQ(shown.out, piped.out);
}

// Makes a chain of folders named `name` below `root` through relative calls, since the
// whole path may be longer than the system accepts.
void MakeChain(const std::string& root, const std::string& name, int count) {
  // The descriptor stands for the deepest folder made so far, so each call passes only one short
  // name, whatever the length of the whole path.
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int made = 0; made < count && fd >= 0; ++made) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    // The new folder is opened through its parent before the parent is closed. That keeps no more
    // than two descriptors open at any depth.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    // When openat fails this is negative and the loop ends.
    fd = next;
  }
  ::close(fd);
}

TEST_F(TresselCopy, AFolderWhosePathIsTooLongIsListedWithAWarningAndTheExitStatusIsOne) {
  // A fault that holds for root too: the folder whose path crosses PATH_MAX.
  const std::string name(200, 'n');
  // Each level adds 201 bytes, the name and a slash. With a PATH_MAX of 4096 this is 20 + 2 = 22
  // levels, or 4422 bytes, over the limit however short the temporary path is.
  MakeChain(tree_ + "/B", name, PATH_MAX / 201 + 2);
  const ProcessResult listing = RunCopyTool({"--list", tree_});

  EXPECT_EQ(listing.exit_code, 1);
  const std::vector<std::string> entries = Lines(listing.out);
  // More than the four usual entries means that part of the chain is listed. B sorts last and its
  // chain follows it, so the last entry is the deepest folder reached.
  ASSERT_GT(entries.size(), 4u);
  // The folder that crosses the limit is itself still listed; only what lies below it is left out,
  // and the warning names this same entry.
  EXPECT_GE(entries.back().size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(listing.err, "tressel-copy: warning: " + entries.back() +
                             ": path too long; nothing below it is listed\n");

  const std::string source = Source("s.txt", "s");
  const ProcessResult copy = RunCopyTool({tree_, source});
  EXPECT_EQ(copy.exit_code, 1);
  // The summary counts the folder that could not be read, and the status is 1 although the folders
  // within reach got their copies.
  EXPECT_THAT(copy.out, ::testing::EndsWith(", 1 folder not read\n"));
  EXPECT_THAT(copy.err, HasSubstr("tressel-copy: warning: " + entries.back() + ": path too long"));
  EXPECT_EQ(Read(tree_ + "/A/A1/s.txt"), "s");
}

// The test's folders made reachable for the user nobody.
void OpenToEveryone(const fs::path& base) {
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    // Adds to the permissions already present instead of replacing them.
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  // The iterator does not yield the folder it starts from, and mkdtemp makes that one for its
  // owner alone. Left closed, it would keep nobody from reaching anything inside.
  fs::permissions(base, fs::perms::all, fs::perm_options::add);
}

TEST_F(TresselCopy, AnUnreadableSubfolderIsListedWithAWarningAndTheExitStatusIsOne) {
  fs::create_directories(tree_ + "/A/A1/inner");
  OpenToEveryone(base_);
  // Must come after OpenToEveryone, which would open the folder again. Without an option,
  // permissions replaces the whole mode.
  fs::permissions(tree_ + "/A/A1", fs::perms::owner_all);  // root's alone: nobody cannot read it
  // Root reads a folder whatever its mode says, so the refusal can be seen only under another
  // user.
  const ProcessResult listing = RunCopyTool({"--list", tree_}, {.as_nobody = true});

  EXPECT_EQ(listing.exit_code, 1);
  // A/A1 is known from reading A, so it appears even though its content cannot be read. Its
  // subfolder "inner" is missing, and the walk carries on with A/A2 and B.
  EXPECT_EQ(Lines(listing.out), (std::vector<std::string>{tree_ + "/A/", tree_ + "/A/A1/",
                                                          tree_ + "/A/A2/", tree_ + "/B/"}));
  EXPECT_EQ(listing.err, "tressel-copy: warning: " + tree_ +
                             "/A/A1/: cannot be read (Permission denied); nothing below it is "
                             "listed\n");
}

// Here FOLDER itself cannot be read, so there is nothing to go on with. Unlike an unreadable
// subfolder, this gives an error without the word "warning", and stdout stays empty, without even
// a summary.
TEST_F(TresselCopy, AnUnreadableFolderSaysWhyAndTheExitStatusIsOne) {
  const std::string source = Source("s.txt", "s");
  OpenToEveryone(base_);
  // Only the tree is closed. The source stays readable for nobody, so the copy can fail for no
  // other reason.
  fs::permissions(tree_, fs::perms::owner_all);  // nobody may not even look in

  const ProcessResult listing = RunCopyTool({"--list", tree_}, {.as_nobody = true});
  const ProcessResult copy = RunCopyTool({tree_, source}, {.as_nobody = true});

  EXPECT_EQ(listing.exit_code, 1);
  EXPECT_THAT(listing.out, IsEmpty());
  EXPECT_EQ(listing.err,
            "tressel-copy: " + tree_ + ": cannot be read: Permission denied; nothing listed\n");
  EXPECT_EQ(copy.exit_code, 1);
  EXPECT_THAT(copy.out, IsEmpty());
  EXPECT_EQ(copy.err,
            "tressel-copy: " + tree_ + ": cannot be read: Permission denied; nothing copied\n");
}

struct UsageCase {
  const char* name;
  // A function and not a list, because the paths of the tree and the file exist only once the
  // fixture has run.
  std::function<std::vector<std::string>(const std::string& tree, const std::string& file)>
      arguments;
  // A part of the expected error text, enough to tell this refusal from the others.
  const char* message;
};

// Names the case in test names and failure messages.
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class Usage : public TresselCopy, public ::testing::WithParamInterface<UsageCase> {};

// Status 2 means that the command line was refused as a whole, while 1 stands for trouble met in
// the work itself. Every case must leave stdout empty and the tree without a new file.
TEST_P(Usage, ExitsWithTwoAndCopiesNothing) {
  // Leaves B with nothing but a hidden subfolder, for OnlyHiddenSubfolders. Being hidden, it
  // changes nothing for the other cases.
  fs::create_directories(tree_ + "/B/.only-hidden/x");
  const std::string file = Source("f.txt", "f");

  const ProcessResult result = RunCopyTool(GetParam().arguments(tree_, file));

  EXPECT_EQ(result.exit_code, 2);
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  EXPECT_THAT(result.out, IsEmpty());
  // Shows that arguments are checked before the first copy: several cases name a good file ahead
  // of the bad one, and not even that may be copied.
  EXPECT_THAT(FilesBelow(tree_), ::testing::ElementsAre("already-there.txt"));
}

// One row per way to be refused. The lambdas name their return type because a bare braced list has
// none to deduce.
INSTANTIATE_TEST_SUITE_P(
    Table, Usage,
    ::testing::Values(UsageCase{"NoArguments",
                                [](auto&, auto&) { return std::vector<std::string>{}; },
                                "no FOLDER given"},
                      UsageCase{"NoFile",
                                [](auto& tree, auto&) { return std::vector<std::string>{tree}; },
                                "no FILE given"},
                      UsageCase{"MissingFolder",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{tree + "/none", f};
                                },
                                "names no folder; nothing copied"},
                      UsageCase{"FolderIsAFile",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{tree + "/already-there.txt", f};
                                },
                                "names no folder"},
                      UsageCase{"EmptyFolderText",
                                [](auto&, auto& f) {
                                  // An empty argument counts as a FOLDER that names nothing, not
                                  // as a missing one, so the message differs from that of
                                  // NoArguments.
                                  return std::vector<std::string>{"", f};
                                },
                                "names no folder"},
                      UsageCase{"OnlyHiddenSubfolders",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{tree + "/B", f};
                                },
                                "no visible subfolders; nothing copied"},
                      UsageCase{"MissingFileAmongGoodOnes",
                                [](auto& tree, auto& f) {
                                  // The good file comes first, so a tool that checked each file
                                  // only on reaching it would already have made copies.
                                  return std::vector<std::string>{tree, f, f + ".none"};
                                },
                                ".none: no such file; nothing copied"},
                      UsageCase{"FileIsAFolder",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{tree, f, tree + "/A"};
                                },
                                "/A: is a folder, not a file; nothing copied"},
                      UsageCase{"FileIsADevice",
                                [](auto& tree, auto& f) {
                                  // /dev/null exists and is no folder, so only a check for regular
                                  // files can refuse it.
                                  return std::vector<std::string>{tree, f, "/dev/null"};
                                },
                                "/dev/null: is not a regular file; nothing copied"},
                      UsageCase{"NullWithoutListOrDryRun",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{"-0", tree, f};
                                },
                                "-0 goes with --list or --dry-run"},
                      UsageCase{"ExcludeWithoutGlob",
                                [](auto& tree, auto& f) {
                                  // The option stands last, with no argument left to serve as its
                                  // value.
                                  return std::vector<std::string>{tree, f, "--exclude"};
                                },
                                "--exclude needs a GLOB"},
                      UsageCase{"ListWithDryRun",
                                [](auto& tree, auto&) {
                                  return std::vector<std::string>{"--list", "-n", tree};
                                },
                                "--list copies nothing"},
                      UsageCase{"UnknownShortOptionInAGroup",
                                [](auto& tree, auto& f) {
                                  // The letters n and q are known options, so the message must
                                  // single out x and not repeat the whole group.
                                  return std::vector<std::string>{"-nqx", tree, f};
                                },
                                "unknown option -x"},
                      UsageCase{"UnknownOption",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{"--force", tree, f};
                                },
                                "unknown option --force"},
                      UsageCase{"ListWithAFile",
                                [](auto& tree, auto& f) {
                                  return std::vector<std::string>{"--list", tree, f};
                                },
                                "--list takes one FOLDER"},
                      UsageCase{"ListOfNoFolder",
                                [](auto& tree, auto&) {
                                  // A missing folder is a usage error with status 2 for --list as
                                  // well, whereas one that exists but cannot be read gives 1.
                                  return std::vector<std::string>{"--list", tree + "/none"};
                                },
                                "names no folder"}),
    tressel::test::CaseName());

}  // namespace
}  // namespace tressel::test
