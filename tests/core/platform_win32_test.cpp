// What only the Windows branch of the file and folder layer does. Wine runs these;
// where it cannot show a behaviour (it keeps no DOS attributes on some file
// systems, makes no links or junctions) the rule is read from the layer's own
// parameters instead.
#include <windows.h>
// windows.h names CopyFileA and CopyFileW CopyFile; the core has a CopyFile of its own.
#undef CopyFile

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/copy/copy_context.h"
#include "core/copy/copy_file.h"
#include "core/listing/collect_subfolders.h"
#include "core/listing/listed_folders.h"
#include "core/listing/memory_folder_list.h"
#include "listing_tree.h"
#include "platform/directory.h"
#include "platform/file_internal.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "platform/wide_text.h"
#include "support/case_name.h"
#include "test_support.h"

namespace tressel {
namespace {

using test::ErrorCodeOf;
using test::TempDir;

// Gives `path` the attributes; false when the file system does not keep them (Wine
// keeps DOS attributes only where the file system takes extended attributes).
bool SetAttributes(const std::string& path, DWORD attributes) {
  const std::wstring wide = platform::ToWide(path);
  // Files read back with the archive bit where ordinary attributes were set.
  constexpr DWORD kIgnored = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(wide.c_str(), attributes) &&
         (::GetFileAttributesW(wide.c_str()) & ~kIgnored) == (attributes & ~kIgnored);
}

struct ReplaceCase {
  const char* name;
  DWORD attributes;
  bool replaced;
};

class CreateAlwaysRule : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(CreateAlwaysRule, EmptiesOnlyFilesThatAnOrdinaryCreateMayReplace) {
  EXPECT_EQ(platform::internal::CreateMayReplace(GetParam().attributes), GetParam().replaced);
}

TEST_P(CreateAlwaysRule, ACopyOverTheFileFollowsTheRuleAndARefusedOneKeepsTheContent) {
  TempDir dir;
  const std::string source = dir / "source.txt";
  const std::string destination = dir / "destination.txt";
  test::WriteFileBytes(source, "new content");
  test::WriteFileBytes(destination, "content kept");
  if (!SetAttributes(destination, GetParam().attributes)) {
    GTEST_SKIP() << "Wine keeps no DOS attributes on this file system; the rule is "
                    "checked by EmptiesOnlyFilesThatAnOrdinaryCreateMayReplace";
  }
  std::vector<std::string> log;
  test::RecordingIndicator progress(log);

  const int code = ErrorCodeOf([&] { core::CopyFile(source, destination, progress); });
  SetAttributes(destination, FILE_ATTRIBUTE_NORMAL);

  if (GetParam().replaced) {
    EXPECT_EQ(code, -1);
    EXPECT_EQ(test::ReadFileBytes(destination), "new content");
  } else {
    EXPECT_EQ(code, ERROR_ACCESS_DENIED);
    EXPECT_EQ(test::ReadFileBytes(destination), "content kept");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, CreateAlwaysRule,
    ::testing::Values(ReplaceCase{"Normal", FILE_ATTRIBUTE_NORMAL, true},
                      ReplaceCase{"Archive", FILE_ATTRIBUTE_ARCHIVE, true},
                      ReplaceCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, false},
                      ReplaceCase{"System", FILE_ATTRIBUTE_SYSTEM, false},
                      ReplaceCase{"HiddenSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                  false},
                      ReplaceCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, false}),
    tressel::test::CaseName());

TEST(ErrorTexts, TheSystemsCode3IsDescribedByTheSystemAndTheLengthRuleByItsReason) {
  // ERROR_PATH_NOT_FOUND is 3, the code the length rule uses too; only the length
  // rule says "path too long".
  const platform::IoError system_error(ERROR_PATH_NOT_FOUND, "C:\\missing\\a.txt");
  EXPECT_EQ(std::string(system_error.what()),
            "C:\\missing\\a.txt: " + platform::SystemErrorText(ERROR_PATH_NOT_FOUND));
  EXPECT_THAT(system_error.what(), ::testing::Not(::testing::HasSubstr("too long")));

  TempDir dir;
  const std::string source = dir / "source.txt";
  test::WriteFileBytes(source, "x");
  const std::string destination = dir / (std::string(platform::kMaxPathUnits, 'n') + ".txt");
  std::vector<std::string> log;
  test::RecordingIndicator progress(log);
  try {
    core::CopyFile(source, destination, progress);
    FAIL() << "no failure raised";
  } catch (const platform::IoError& error) {
    EXPECT_EQ(error.code(), platform::kErrorPathTooLong);
    EXPECT_EQ(std::string(error.what()), destination + ": path too long");
  }
}

struct EntryCase {
  const char* name;
  DWORD attributes;
  DWORD reparse_tag;
  bool folder;
};

class ListedEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ListedEntries, OnlyRealFoldersAreEntered) {
  EXPECT_EQ(platform::internal::ListsAsFolder(GetParam().attributes, GetParam().reparse_tag),
            GetParam().folder);
}

constexpr DWORD kLinkFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// Wine makes no symbolic links or junctions, so the entries are described as
// FindFirstFileW reports them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ListedEntries,
    ::testing::Values(EntryCase{"Folder", FILE_ATTRIBUTE_DIRECTORY, 0, true},
                      EntryCase{"File", FILE_ATTRIBUTE_ARCHIVE, 0, false},
                      EntryCase{"FolderLink", kLinkFolder, IO_REPARSE_TAG_SYMLINK, false},
                      EntryCase{"Junction", kLinkFolder, IO_REPARSE_TAG_MOUNT_POINT, false},
                      // Reparse points that keep the data in place (deduplicated, cloud files)
                      // are real folders.
                      EntryCase{"DeduplicatedFolder", kLinkFolder, IO_REPARSE_TAG_DEDUP, true},
                      EntryCase{"FileLink", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK,
                                false}),
    tressel::test::CaseName());

// Makes `count` nested folders named `name` below `root` through \\?\ paths, which
// lift MAX_PATH; returns the deepest folder's path with a trailing separator.
std::string MakeChain(const std::string& root, const std::string& name, int count) {
  std::string path = root + platform::kSeparator;
  for (int i = 0; i < count; ++i) {
    path += name + platform::kSeparator;
    const std::wstring wide = L"\\\\?\\" + platform::ToWide(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
      throw std::runtime_error("cannot make " + path);
    }
  }
  return path;
}

class RecordingObserver : public core::ListingObserver {
 public:
  void NotRead(std::string_view path, int code) override {
    not_read.push_back(std::string(path) + " " + std::to_string(code));
  }
  std::vector<std::string> not_read;
};

// Wine enforces no MAX_PATH, so the listing test below would pass without the
// prefix; the folder layer's own path shows that it is there.
TEST(LongPaths, FoldersAreOpenedThroughFullPrefixedPaths) {
  TempDir dir;
  test::MakeFolders(dir.text(), {"a/b"});
  const platform::Folder folder = platform::Folder::Open(dir / "a/./b/../b");
  EXPECT_EQ(folder.path(), L"\\\\?\\" + platform::ToWide(dir / "a/b/"));
}

TEST(LongPaths, FoldersPastMaxPathAreListedAndEntered) {
  TempDir dir;
  const std::string name(40, 'd');
  const std::string deepest = MakeChain(dir.text(), name, 12);
  ASSERT_GT(platform::Utf16Length(deepest), 400u);
  const std::string root = dir.text() + platform::kSeparator;

  core::MemoryFolderList list;
  RecordingObserver observer;
  core::CollectSubfolders(root, core::kFolderListingFilter, list, true, true, 0, &observer);

  const std::vector<std::string> entries = test::EntriesOf(list);
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries.back(), deepest);
  EXPECT_THAT(observer.not_read, ::testing::IsEmpty());
}

TEST(LongPaths, ACopyPastTheLimitStillFailsWithCode3AndCreatesNothing) {
  TempDir dir;
  // As deep as a folder of the copy may lie: the file name takes what is left.
  const int levels = static_cast<int>((200 - platform::Utf16Length(dir.text())) / 21);
  const std::string deepest = MakeChain(dir.text(), std::string(20, 'd'), levels);
  const std::string source = dir / "source.txt";
  test::WriteFileBytes(source, "content");
  std::string name = "f.txt";
  name.insert(0, platform::kMaxPathUnits - platform::Utf16Length(deepest) + 1 - name.size(), 'n');
  const std::string destination = deepest + name;
  ASSERT_EQ(platform::Utf16Length(destination), platform::kMaxPathUnits + 1);
  std::vector<std::string> log;
  test::RecordingIndicator progress(log);

  EXPECT_EQ(ErrorCodeOf([&] { core::CopyFile(source, destination, progress); }),
            platform::kErrorPathTooLong);
  const std::wstring wide = L"\\\\?\\" + platform::ToWide(destination);
  EXPECT_EQ(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(PersianNames, AFileIsCopiedByteForByteIntoAPersianTreeThatIsListedWhole) {
  TempDir dir;
  test::MakeFolders(dir.text(), {"پوشه/زیرپوشه", "دیگر"});
  const std::string source = dir / "فایل.txt";
  const std::string bytes = test::PatternBytes(20000);
  test::WriteFileBytes(source, bytes);
  const std::string root = dir / "پوشه/";

  core::MemoryFolderList list;
  core::CollectSubfolders(root, core::kFolderListingFilter, list, true, true, 0);
  ASSERT_THAT(test::EntriesOf(list), ::testing::ElementsAre(root + "زیرپوشه\\"));

  std::vector<std::string> log;
  test::RecordingIndicator progress(log);
  core::CopyFile(source, root + "زیرپوشه\\فایل.txt", progress);
  EXPECT_EQ(test::ReadFileBytes(dir / "پوشه/زیرپوشه/فایل.txt"), bytes);
}

TEST(HiddenFolders, AFolderWithTheHiddenOrSystemAttributeIsNeitherListedNorEntered) {
  TempDir dir;
  test::MakeFolders(dir.text(), {"shown/inner", "hidden/below", "system/below"});
  if (!SetAttributes(dir / "hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN) ||
      !SetAttributes(dir / "system", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) {
    GTEST_SKIP() << "Wine keeps no DOS attributes on this file system";
  }
  const std::string root = dir.text() + platform::kSeparator;

  core::MemoryFolderList list;
  core::CollectSubfolders(root, core::kFolderListingFilter, list, true, true, 0);

  EXPECT_THAT(test::EntriesOf(list),
              ::testing::ElementsAre(root + "shown\\", root + "shown\\inner\\"));
}

// Below the folder a listing began at, listed folders are opened one name at a time,
// none a link or junction (which Wine does not make: that rule is ListsAsFolder's
// and the open's own); whatever real folder stands there then gets the copies.
TEST(ListedFolders, AFolderMadeAgainGetsItsCopiesAndOneBelowAFileNone) {
  TempDir dir;
  test::MakeFolders(dir.text(), {"tree/a", "tree/b/c"});
  const std::string source = dir / "notes.txt";
  test::WriteFileBytes(source, "notes");
  const std::string root = dir / "tree/";
  core::MemoryFolderList list;
  core::ListedFolders listed;
  core::CollectSubfolders(root, core::kFolderListingFilter, list, true, true, 0, &listed);
  ASSERT_THAT(test::EntriesOf(list),
              ::testing::ElementsAre(root + "a\\", root + "b\\", root + "b\\c\\"));
  std::filesystem::remove(test::PathOf(root + "a"));
  std::filesystem::create_directory(test::PathOf(root + "a"));
  std::filesystem::remove_all(test::PathOf(root + "b"));
  test::WriteFileBytes(root + "b", "a file");
  core::CopyContext context(&listed);
  std::vector<std::string> log;
  test::RecordingIndicator progress(log);

  EXPECT_EQ(core::CopyFile(source, root + "a\\notes.txt", progress, context),
            core::CopyOutcome::kCopied);
  EXPECT_EQ(
      ErrorCodeOf([&] { core::CopyFile(source, root + "b\\c\\notes.txt", progress, context); }),
      platform::kErrorFolderReplaced);
  EXPECT_EQ(test::ReadFileBytes(root + "a\\notes.txt"), "notes");
  EXPECT_EQ(test::ReadFileBytes(root + "b"), "a file");
}

TEST(OpenBelow, OpensFoldersNameByNameAndNothingThatIsNoFolder) {
  TempDir dir;
  test::MakeFolders(dir.text(), {"tree/a/b"});
  test::WriteFileBytes(dir / "tree/file", "x");
  const platform::Folder tree = platform::Folder::Open(dir / "tree");

  EXPECT_EQ(tree.OpenBelow("a\\b\\").Identity(),
            platform::Folder::Open(dir / "tree/a/b").Identity());
  EXPECT_EQ(tree.OpenBelow("a\\b").Identity(), platform::Folder::Open(dir / "tree/a/b").Identity());
  EXPECT_EQ(tree.OpenBelow("").Identity(), tree.Identity());
  EXPECT_EQ(ErrorCodeOf([&] { tree.OpenBelow("file\\"); }), platform::kErrorNotFolder);
  EXPECT_EQ(ErrorCodeOf([&] { tree.OpenBelow("a\\none\\"); }), platform::kErrorNotFound);
  EXPECT_EQ(ErrorCodeOf([&] { tree.OpenBelow("a\\..\\a\\"); }), ERROR_INVALID_NAME);
  EXPECT_EQ(ErrorCodeOf([&] { tree.OpenBelow("a/b/"); }), ERROR_INVALID_NAME);
}

}  // namespace
}  // namespace tressel
