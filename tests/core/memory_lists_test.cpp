/*
 * Exercises the two in-memory lists through their public calls: a folder list that stores texts in
 * order, and a source file list whose rows carry a path, a name and a selection mark. The tests
 * cover exact storage, capacity and range errors, and removal by row number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/listing/memory_folder_list.h"
#include "core/listing/memory_source_file_list.h"
#include "listing_tree.h"
#include "test_support.h"

namespace tressel::core {
namespace {

using test::EntriesOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(MemoryFolderList, KeepsOrderDuplicatesAndEveryTextExactly) {
  MemoryFolderList list;
  const std::string long_text(50000, 'L');
  const std::string huge_text(200000, 'H');
  list.Append("/a/");
  list.Append("");
  list.Append("/a/");
  list.Append(huge_text);
  // The explicit length of 10 counts the NUL between "nul" and "inside"; without it the string
  // would end after three characters.
  list.Append(std::string("nul\0inside", 10));
  list.Append(long_text);

  EXPECT_THAT(EntriesOf(list),
              ElementsAre("/a/", "", "/a/", huge_text, std::string("nul\0inside", 10), long_text));
}

TEST(MemoryFolderList, ManyEntriesAcrossBlocksStayIntact) {
  MemoryFolderList list;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    // The padding runs from 0 to 39 characters and repeats, so neighbouring entries differ in
    // length and an error in an offset or length would show in the comparison.
    expected.push_back("/tree/" + std::to_string(i) +
                       std::string(static_cast<std::size_t>(i % 40), 'x') + "/");
    list.Append(expected.back());
  }
  EXPECT_EQ(EntriesOf(list), expected);
}

TEST(MemoryFolderList, ClearEmptiesAndTheListFillsAgain) {
  MemoryFolderList list;
  list.Append("one");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Append("two");
  EXPECT_THAT(EntriesOf(list), ElementsAre("two"));
}

TEST(MemoryFolderList, RefusesLinesBeyondItsCapacity) {
  MemoryFolderList list(2);
  list.Append("a");
  list.Append("b");
  // Caught by hand because the message is checked as well as the type. The refused line must leave
  // the two stored ones untouched.
  try {
    list.Append("c");
    FAIL() << "a third line was taken";
  } catch (const ListInsertError& error) {
    EXPECT_STREQ(error.what(), "Unable to insert a line");
  }
  EXPECT_THAT(EntriesOf(list), ElementsAre("a", "b"));
}

TEST(MemoryFolderList, PositionOutsideTheListThrows) {
  MemoryFolderList list;
  list.Append("a");
  // With one entry, 0 is the sole valid position; the count itself is already out of range.
  EXPECT_THROW(list.EntryAt(1), std::out_of_range);
  EXPECT_THROW(list.EntryAt(-1), std::out_of_range);
}

std::vector<std::string> PathsOf(const MemorySourceFileList& list) {
  std::vector<std::string> paths;
  for (int i = 0; i < list.Count(); ++i) {
    paths.push_back(list.PathAt(i));
  }
  return paths;
}

// The name is the part after the last separator, so a path that ends in one gives an empty name.
// It is set when the row is appended: a later SetPath changes the path and leaves "report.pdf" as
// the name.
TEST(MemorySourceFileList, RowsTakeTheirNameFromThePathOnce) {
  MemorySourceFileList list;
  list.AppendRow(test::Native("/data/report.pdf"));
  list.AppendRow(test::Native("/data/report.pdf"));
  list.AppendRow("plain");
  list.AppendRow(test::Native("/ends/with/"));

  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.RowAt(0).name, "report.pdf");
  EXPECT_EQ(list.RowAt(1).path, test::Native("/data/report.pdf"));
  EXPECT_EQ(list.RowAt(2).name, "plain");
  EXPECT_EQ(list.RowAt(3).name, "");

  list.SetPath(0, test::Native("/other/new.txt"));
  EXPECT_EQ(list.PathAt(0), test::Native("/other/new.txt"));
  EXPECT_EQ(list.RowAt(0).name, "report.pdf");
}

TEST(MemorySourceFileList, RemovesSelectedRowsAndKeepsTheOthersInOrder) {
  MemorySourceFileList list;
  for (const char* path : {"/0", "/1", "/2", "/3", "/4", "/5"}) {
    list.AppendRow(path);
  }
  // Selected out of order, yet SelectedRows reports the rows in ascending order.
  list.SetSelected(4, true);
  list.SetSelected(1, true);
  list.SetSelected(5, true);
  ASSERT_THAT(list.SelectedRows(), ElementsAre(1, 4, 5));

  // The numbers refer to positions before the call. If rows were erased one at a time from the
  // front, removing 1 would shift "/5" to position 4 and the wrong row would go; the expected
  // remainder "/0", "/2", "/3" rules that out.
  list.RemoveEntries(list.SelectedRows());

  EXPECT_THAT(PathsOf(list), ElementsAre("/0", "/2", "/3"));
  EXPECT_THAT(list.SelectedRows(), IsEmpty());
}

TEST(MemorySourceFileList, RemovingEveryRowEmptiesIt) {
  MemorySourceFileList list;
  list.AppendRow("/a");
  list.AppendRow("/b");
  const std::vector<int> all = {0, 1};
  list.RemoveEntries(all);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tressel::core
