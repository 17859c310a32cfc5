/*
 * Checks writing, marking and detecting the module file, which the tested calls place in the
 * current directory because they take no path. Each fixture test therefore runs inside its own
 * temporary folder. Failures are provoked with real system means, namely a folder of the same
 * name, permission bits and a file size limit, and compared by message. On Windows a single
 * skipped test stands in for all of this.
 */
#ifdef _WIN32
#include <gtest/gtest.h>

TEST(InTemporaryDirectory, PosixCasesOnWindows) {
  GTEST_SKIP() << "POSIX only: the faults are mode bits, RLIMIT_FSIZE and another user; the module "
                  "file on Windows is hidden and system, which platform_win32_test.cpp tries";
}
#else
#include "core/startup/module_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/startup/language_module.h"
#include "test_support.h"

namespace tressel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the test inside a fresh temporary folder as the current directory.
class InTemporaryDirectory : public ::testing::Test {
 protected:
  // The old directory is saved before the change. The destructor body restores it before `dir_` is
  // destroyed, so the process does not stay in a folder that is going away.
  InTemporaryDirectory() : previous_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~InTemporaryDirectory() override { fs::current_path(previous_); }

  std::string ModulePath() const { return dir_ / "Tressel.ENU"; }

  TempDir dir_;
  fs::path previous_;
};

// The span does not own its bytes, so `text` must outlive it. A temporary made from a literal
// lasts until the end of the full expression, which covers a call such as
// WriteModuleFile(Bytes("module")).
std::span<const std::byte> Bytes(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// The message of the ModuleFailure that `body` throws; "" when it throws none.
template <class F>
std::string FailureOf(F&& body) {
  try {
    body();
  } catch (const core::ModuleFailure& failure) {
    // Other exception types pass through and fail the test.
    return failure.what();
  }
  return "";
}

TEST_F(InTemporaryDirectory, WritesTheWholeModuleWithOrdinaryPermissions) {
  const std::string module = test::PatternBytes(339456, 7);
  EXPECT_FALSE(core::ModuleFilePresent());
  EXPECT_EQ(core::WriteModuleFile(Bytes(module)), ModulePath());
  EXPECT_EQ(test::ReadFileBytes(ModulePath()), module);
  EXPECT_TRUE(core::ModuleFilePresent());
  struct stat info {};
  ASSERT_EQ(::stat(ModulePath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The owner can read and write, and nobody can execute. Read bits for group and others depend on
  // the umask, so they are not checked.
  EXPECT_EQ(info.st_mode & (S_IRUSR | S_IWUSR), S_IRUSR | S_IWUSR);
  EXPECT_EQ(info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH), 0u);
}

TEST_F(InTemporaryDirectory, MarkingLeavesTheFileAsWrittenHere) {
  core::WriteModuleFile(Bytes("module"));
  struct stat before {};
  ASSERT_EQ(::stat(ModulePath().c_str(), &before), 0);
  core::MarkModuleFile();
  struct stat after {};
  ASSERT_EQ(::stat(ModulePath().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(test::ReadFileBytes(ModulePath()), "module");
  EXPECT_TRUE(core::ModuleFilePresent());
}

TEST_F(InTemporaryDirectory, ReplacesALongerFileThere) {
  // The old content is longer than the new, so a write without truncation would leave a tail of
  // 'x'.
  test::WriteFileBytes(ModulePath(), std::string(5000, 'x'));
  core::WriteModuleFile(Bytes("short"));
  EXPECT_EQ(test::ReadFileBytes(ModulePath()), "short");
}

TEST_F(InTemporaryDirectory, AFileOfAnyContentCountsAsPresentAFolderDoesNot) {
  // Even an empty file counts, since presence does not depend on the content.
  test::WriteFileBytes(ModulePath(), "");
  EXPECT_TRUE(core::ModuleFilePresent());
  fs::remove(ModulePath());
  fs::create_directory(ModulePath());
  EXPECT_FALSE(core::ModuleFilePresent());
}

TEST_F(InTemporaryDirectory, AFolderOfThatNameCannotBeCreated) {
  fs::create_directory(ModulePath());
  EXPECT_EQ(FailureOf([] { core::WriteModuleFile(Bytes("module")); }),
            "Cannot create file \"" + ModulePath() + "\". Is a directory");
  EXPECT_TRUE(fs::is_directory(ModulePath()));
}

TEST_F(InTemporaryDirectory, AReadOnlyDirectoryCannotTakeTheFile) {
  // This is mode 0755: the owner alone may write, so another user can enter the folder but not
  // create a file in it.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_read |
                                   fs::perms::others_exec | fs::perms::group_read |
                                   fs::perms::group_exec);
  // Built before the child runs; the child compares its own message with this and reports the
  // outcome through its exit code alone, 0 for a match.
  const std::string expected = "Cannot create file \"" + ModulePath() + "\". Permission denied";
  // As nobody, the folder's permission bits hold even when the test runs as root.
  const int code = test::RunInChild(
      [&] { return FailureOf([] { core::WriteModuleFile(Bytes("module")); }) == expected ? 0 : 1; },
      true);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(ModulePath()));
}

TEST_F(InTemporaryDirectory, AWriteThatStopsShortLeavesTheShortFile) {
  const std::string module = test::PatternBytes(100000, 3);
  const int code = test::RunInChild(
      [&] {
        // The file size limit stands for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process. The limit is set in the child, so the test process itself can still write
        // larger files.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return FailureOf([&] { core::WriteModuleFile(Bytes(module)); }) == "Stream write error" ? 0
                                                                                                : 1;
      },
      false);
  EXPECT_EQ(code, 0);
  // The first 4096 of the 100000 bytes remain, because a failed write does not remove the file.
  // The short file then counts as present like any other.
  EXPECT_EQ(test::ReadFileBytes(ModulePath()), module.substr(0, 4096));
  EXPECT_TRUE(core::ModuleFilePresent());
}

TEST(ResourceNotFound, NamesTheResource) {
  EXPECT_STREQ(core::ResourceNotFound("EN").what(), "Resource EN not found");
}

}  // namespace
}  // namespace tressel
#endif  // _WIN32
