#ifdef _WIN32
#include <gtest/gtest.h>

TEST(HostileTrees, PosixCasesOnWindows) {
  GTEST_SKIP() << "POSIX only: the hostile trees are made of FIFOs, sockets, device nodes, bind "
                  "mounts and symbolic links, which Windows (and Wine) lack";
}
#else
// The hostile trees of tests/support/hostile_trees.h through the core, as the window
// drives it: the folder chosen in the browser, the files from the file dialog, Start.
#include "support/hostile_trees.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/listing/job_handlers.h"
#include "core/listing/memory_folder_list.h"
#include "core/listing/memory_source_file_list.h"
#include "core/notices/notice_texts.h"
#include "platform/file.h"
#include "support/case_name.h"

namespace tressel::test {
namespace {

// What a run through the core left to be compared: read back from the child that ran it.
struct CoreRun {
  int exit_code = -1;  // 128 + signal when killed (SIGALRM: it hung)
  std::vector<std::string> entries;
  int copy_errors = 0;
  int other_notices = 0;
  bool completed = false;
};

// The window's parts, without a window.
class Parts final : public core::Counter,
                    public core::FileDialog,
                    public core::Clipboard,
                    public core::Notices,
                    public core::ProgressIndicator {
 public:
  void SetText(const std::string&) override {}
  std::optional<std::vector<std::string> > Execute() override { return files; }
  std::string Text() override { return {}; }
  void ShowError(std::string_view text) override {
    (text == core::texts::kCopyFailed ? copy_errors : other_notices) += 1;
  }
  void ShowWarning(std::string_view) override { ++other_notices; }
  void ShowMessage(std::string_view text) override {
    if (text == core::texts::kCompletion) {
      completed = true;
    } else {
      ++other_notices;
    }
  }
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}

  std::vector<std::string> files;
  int copy_errors = 0;
  int other_notices = 0;
  bool completed = false;
};

class Browser final : public core::FolderBrowser {
 public:
  explicit Browser(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> Execute() override { return folder_; }
  void Remember(const std::string& directory) override { folder_ = directory; }

 private:
  std::string folder_;
};

std::vector<std::string>& FailingCloses() {
  static std::vector<std::string> suffixes;
  return suffixes;
}

int FailTheClose(const std::string& path) {
  return EndsWithAny(path, FailingCloses()) ? EIO : 0;
}

// Chooses the tree in the browser, adds the sources and presses Start, in a child that
// an alarm ends if the run hangs.
CoreRun RunThroughTheCore(const HostileTree& tree, const HostileCase& hostile_case) {
  int channel[2];
  if (::pipe(channel) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(static_cast<unsigned>(hostile_case.timeout_seconds));
    ::umask(hostile_case.umask);
    FailingCloses() = hostile_case.fail_close;
    platform::SetCloseFailureHookForTesting(&FailTheClose);

    Parts parts;
    parts.files = tree.built().sources;
    Browser browser(tree.paths().tree);
    core::MemorySourceFileList files;
    core::MemoryFolderList folders;
    core::JobHandlers handlers(
        {files, folders, parts, parts, parts, parts, parts, parts, browser, parts});
    handlers.AddFiles();
    handlers.ChooseFolder();
    handlers.Start();

    std::string report;
    for (int i = 0; i < folders.Count(); ++i) {
      report += folders.EntryAt(i);
      report += '\0';
    }
    report += '\0' + std::to_string(parts.copy_errors) + ' ' + std::to_string(parts.other_notices) +
              ' ' + (parts.completed ? "1" : "0");
    const char* data = report.data();
    for (std::size_t left = report.size(); left > 0;) {
      const ssize_t n = ::write(channel[1], data, left);
      if (n <= 0) {
        ::_exit(3);
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string received;
  char buffer[65536];
  for (ssize_t n;
       (n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  CoreRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::size_t at = 0;
  for (std::size_t end; (end = received.find('\0', at)) != std::string::npos && end > at;
       at = end + 1) {
    run.entries.push_back(received.substr(at, end - at));
  }
  int completed = 0;
  if (at < received.size() && std::sscanf(received.c_str() + at + 1, "%d %d %d", &run.copy_errors,
                                          &run.other_notices, &completed) == 3) {
    run.completed = completed == 1;
  }
  return run;
}

class HostileTreesThroughTheCore : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTreesThroughTheCore, WriteOnlyWhereTheRunWasAsked) {
  const HostileTree tree(GetParam());
  if (!tree.built().skip.empty()) {
    GTEST_SKIP() << tree.built().skip;
  }

  const CoreRun run = RunThroughTheCore(tree, GetParam());

  ASSERT_NE(run.exit_code, 128 + SIGALRM)
      << "the run did not end within " << GetParam().timeout_seconds << " s";
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.entries, tree.ListedEntries());
  EXPECT_EQ(run.copy_errors, tree.built().failed);
  EXPECT_EQ(run.other_notices, 0);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(SnapshotDifference(tree.ExpectedAfterRun(), tree.SnapshotNow()), "")
      << "what is on disk differs from what the run was asked to write";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileTreesThroughTheCore, ::testing::ValuesIn(HostileCases()),
                         CaseName());

class ScriptedClipboard final : public core::Clipboard {
 public:
  std::string Text() override { return text; }
  std::string text;
};

// F6 lists the tree, a writer in the tree swaps a folder for a link and deletes and
// makes another again, F7 adds a folder the user reaches through a link of their own,
// and Start runs.
TEST(HostileTreeThroughTheWindowsHandlers,
     ALinkPlantedAfterTheListingIsRefusedAFolderMadeAgainFilledOneTheUserGaveFollowed) {
  const HostileCase planted{"Planted", [](const CasePaths& paths) {
                              std::filesystem::create_directories(paths.tree + "/a/etc");
                              std::filesystem::create_directories(paths.tree + "/b");
                              std::filesystem::create_directories(paths.outside + "/etc");
                              std::filesystem::create_directories(paths.outside + "/mine");
                              BuiltTree built;
                              built.sources = {paths.sources + "/notes.txt"};
                              std::ofstream(built.sources[0]) << "notes";
                              return built;
                            }};
  const HostileTree tree(planted);
  const CasePaths& paths = tree.paths();
  Parts parts;
  parts.files = tree.built().sources;
  Browser browser(paths.tree);
  ScriptedClipboard clipboard;
  core::MemorySourceFileList files;
  core::MemoryFolderList folders;
  core::JobHandlers handlers(
      {files, folders, parts, parts, parts, parts, parts, parts, browser, clipboard});
  handlers.AddFiles();
  clipboard.text = paths.tree;
  handlers.ListClipboardFolder();  // F6: a/, a/etc/, b/
  ASSERT_EQ(folders.Count(), 3);
  // The writer: a/ (with a/etc/ below it) becomes a link to a folder with an etc/.
  std::filesystem::rename(paths.tree + "/a", paths.tree + "/a-moved");
  std::filesystem::create_directory_symlink(paths.outside, paths.tree + "/a");
  // ... and b/ is deleted and made again: a real folder at the listed place.
  std::filesystem::remove(paths.tree + "/b");
  std::filesystem::create_directory(paths.tree + "/b");
  // The user: F7 with a folder reached through a link of their own.
  std::filesystem::create_directory_symlink(paths.outside + "/mine", paths.base / "shortcut");
  clipboard.text = (paths.base / "shortcut").string() + "/";
  handlers.AppendClipboardText();

  handlers.Start();

  EXPECT_EQ(parts.copy_errors, 2) << "a/ and a/etc/ are no longer the listed folders";
  EXPECT_TRUE(parts.completed);
  EXPECT_FALSE(std::filesystem::exists(paths.outside + "/notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(paths.outside + "/etc/notes.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(paths.tree + "/a-moved/etc"));
  EXPECT_TRUE(std::filesystem::exists(paths.tree + "/b/notes.txt")) << "b/ is a folder there";
  EXPECT_TRUE(std::filesystem::exists(paths.outside + "/mine/notes.txt"));
}

}  // namespace
}  // namespace tressel::test
#endif  // _WIN32
