#include "core/listing/job_handlers.h"
#include "support/case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/listing/memory_folder_list.h"
#include "core/listing/memory_source_file_list.h"
#include "core/notices/notice_texts.h"
#include "core/startup/command_line_paths.h"
#include "listing_tree.h"
#include "test_support.h"

namespace tressel::core {
namespace {

using test::EntriesOf;
using test::MakeFolders;
using test::Prefixed;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Everything the handlers touch goes into one log, so that order shows.
class Fakes {
 public:
  // Keeps the last text in value beside the log line; value stays empty as long as SetText was not
  // called, which the TakePaths tests use to see that a counter was left alone.
  struct LoggedCounter : Counter {
    LoggedCounter(std::vector<std::string>& shared_log, std::string counter_name)
        : log(shared_log), name(std::move(counter_name)) {}
    void SetText(const std::string& text) override {
      value = text;
      log.push_back(name + " " + text);
    }
    std::vector<std::string>& log;
    std::string name;
    std::string value;
  };

  struct LoggedNotices : Notices {
    explicit LoggedNotices(std::vector<std::string>& shared_log) : log(shared_log) {}
    void ShowError(std::string_view text) override { Raise("error", text); }
    void ShowWarning(std::string_view text) override { Raise("warning", text); }
    void ShowMessage(std::string_view text) override { Raise("message", text); }
    // Records the notice before it calls while_open, so whatever a test does during the open
    // notice stands after it in the log. The separate raised list holds notices alone, for tests
    // that do not compare the rest.
    void Raise(const std::string& kind, std::string_view text) {
      log.push_back(kind + " " + std::string(text));
      raised.push_back(kind + " " + std::string(text));
      if (while_open) {
        while_open();
      }
    }
    std::vector<std::string>& log;
    std::vector<std::string> raised;
    std::function<void()> while_open;  // what happens while the modal notice is open
  };

  struct ScriptedFileDialog : FileDialog {
    explicit ScriptedFileDialog(std::vector<std::string>& shared_log) : log(shared_log) {}
    std::optional<std::vector<std::string>> Execute() override {
      log.push_back("file dialog");
      return answer;
    }
    std::vector<std::string>& log;
    std::optional<std::vector<std::string>> answer;
  };

  struct ScriptedBrowser : FolderBrowser {
    explicit ScriptedBrowser(std::vector<std::string>& shared_log) : log(shared_log) {}
    std::optional<std::string> Execute() override {
      log.push_back("folder browser");
      return answer;
    }
    void Remember(const std::string& directory) override { remembered = directory; }
    std::vector<std::string>& log;
    std::string remembered;
    std::optional<std::string> answer;
  };

  struct ScriptedClipboard : Clipboard {
    std::string Text() override {
      if (fails) {
        throw ClipboardError("Access is denied");
      }
      return text;
    }
    std::string text;
    bool fails = false;
  };

  // Refuses the paths in `refused`, after appending the row as the list view does.
  struct RefusingSourceList : SourceFileList {
    int Count() const override { return rows.Count(); }
    std::string PathAt(int position) const override { return rows.PathAt(position); }
    void AppendRow(const std::string& path) override {
      // The empty row stays behind when this throws, so it counts: in the OneRowFails case the
      // counter goes from 2 for the first file to 4 for the third.
      if (refused.contains(path)) {
        rows.AppendRow("");
        throw std::runtime_error("the view refused the row");
      }
      rows.AppendRow(path);
    }
    std::vector<int> SelectedRows() const override { return rows.SelectedRows(); }
    void RemoveEntries(std::span<const int> positions) override { rows.RemoveEntries(positions); }

    MemorySourceFileList rows;
    std::set<std::string> refused;
  };

  // Stands before the members that take a reference to it: members are made in this order and
  // destroyed in reverse, so the log is there for their whole life.
  std::vector<std::string> log;
  RefusingSourceList files;
  MemoryFolderList folders{capacity};
  test::RecordingIndicator folder_progress{log, "folder "};
  test::RecordingIndicator file_progress{log, "file "};
  LoggedCounter folder_counter{log, "Label1"};
  LoggedCounter file_counter{log, "Label3"};
  LoggedNotices notices{log};
  ScriptedFileDialog open_file{log};
  ScriptedBrowser folder_dialog{log};
  ScriptedClipboard clipboard;

  // The folder list's limit for the next Fakes to be built. It is read once, in the initialiser of
  // folders, so a test sets it, builds its Fakes and puts 1000 back at once; later tests then get
  // the usual limit.
  static inline int capacity = 1000;

  // Builds new handlers over the same lists and fakes on each call. Tests that run Start keep one
  // object for the calls before it as well. The indicators and the counters come in pairs of one
  // type, folder first: swapping a pair would still compile.
  JobHandlers Handlers() {
    return JobHandlers({files, folders, folder_progress, file_progress, folder_counter,
                        file_counter, notices, open_file, folder_dialog, clipboard});
  }
};

// Has to match the form that LoggedNotices::Raise writes: kind, blank, text.
std::string Error(std::string_view text) {
  return "error " + std::string(text);
}

// ---- The folder list: F6 and the folder browser share one listing ----

struct ListingCase {
  const char* name;
  // The folder text (clipboard or browser) for a tree with A/A1, A/A2 and B.
  std::function<std::string(const std::string& root)> folder_text;
  // The entries that follow, by their part after the folder text's own prefix.
  std::function<std::vector<std::string>(const std::string& root)> entries;
};

// Names the case in test names and failure messages.
void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::string> Nothing(const std::string&) {
  return {};
}

class FolderListing : public ::testing::TestWithParam<ListingCase> {
 protected:
  // Three things must not show up in a listing: the hidden folder, what lies below it, and the
  // plain file. The entry from before must be gone after every case, also after those that list
  // nothing.
  void SetUp() override {
    MakeFolders(dir_.text(), {"A/A1", "A/A2", "B", ".hidden/C"});
    test::MakeHidden(dir_ / ".hidden");
    test::WriteFileBytes(dir_ / "file.txt", "x");
    fakes_.folders.Append("entry from before");
  }
  std::string Root() const { return dir_.text(); }

  TempDir dir_;
  Fakes fakes_;
};

// The log is compared in full: one counter line and no notice, even when the text names a missing
// folder or a file.
TEST_P(FolderListing, F6ReplacesTheListAndSetsTheCounter) {
  fakes_.clipboard.text = GetParam().folder_text(Root());
  fakes_.Handlers().ListClipboardFolder();

  const std::vector<std::string> expected = GetParam().entries(Root());
  EXPECT_EQ(EntriesOf(fakes_.folders), expected);
  EXPECT_THAT(fakes_.log, ElementsAre("Label1 " + std::to_string(expected.size())));
}

TEST_P(FolderListing, BrowserReplacesTheListAndSetsTheCounter) {
  fakes_.folder_dialog.answer = GetParam().folder_text(Root());
  fakes_.Handlers().ChooseFolder();

  const std::vector<std::string> expected = GetParam().entries(Root());
  EXPECT_EQ(EntriesOf(fakes_.folders), expected);
  EXPECT_THAT(fakes_.log,
              ElementsAre("folder browser", "Label1 " + std::to_string(expected.size())));
}

// A folder dropped on the list goes the browser's way, without the browser.
TEST_P(FolderListing, ListFolderReplacesTheListLikeTheBrowsersChoice) {
  fakes_.Handlers().ListFolder(GetParam().folder_text(Root()));

  const std::vector<std::string> expected = GetParam().entries(Root());
  EXPECT_EQ(EntriesOf(fakes_.folders), expected);
  EXPECT_THAT(fakes_.log, ElementsAre("Label1 " + std::to_string(expected.size())));
}

// An entry is the folder text as given, a separator, and the path below with a closing separator:
// for the text /t the folder A/A1 becomes /t/A/A1/, for /t/ it becomes /t//A/A1/. Quotes and line
// breaks are not stripped, so such a text names no folder and the list ends up empty. The NUL case
// passes a length of 6 because a plain literal would end at its first NUL; the six are NUL, /, B,
// NUL, x and the closing NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, FolderListing,
    ::testing::Values(
        ListingCase{"Folder", [](const std::string& r) { return r; },
                    [](const std::string& r) {
                      return test::Native(Prefixed(r + "/", {"A/", "A/A1/", "A/A2/", "B/"}));
                    }},
        ListingCase{"TrailingSeparatorDoubled",
                    [](const std::string& r) { return test::Native(r + "/"); },
                    [](const std::string& r) {
                      return test::Native(Prefixed(r + "//", {"A/", "A/A1/", "A/A2/", "B/"}));
                    }},
        ListingCase{"FolderWithoutSubfolders",
                    [](const std::string& r) { return test::Native(r + "/B"); }, Nothing},
        ListingCase{"Quoted", [](const std::string& r) { return "\"" + r + "\""; }, Nothing},
        ListingCase{"LineBreak", [](const std::string& r) { return r + "\r\n"; }, Nothing},
        ListingCase{"File", [](const std::string& r) { return test::Native(r + "/file.txt"); },
                    Nothing},
        ListingCase{"Missing", [](const std::string& r) { return test::Native(r + "/missing"); },
                    Nothing},
        ListingCase{"EmptyTextListsNothing", [](const std::string&) { return std::string(); },
                    Nothing},
        // The system's text ends at a NUL: the folder before it is listed, and its
        // entries carry nothing of what follows.
        ListingCase{"CutAtTheFirstNul",
                    [](const std::string& r) { return r + std::string("\0/B\0x", 6); },
                    [](const std::string& r) {
                      return test::Native(Prefixed(r + "/", {"A/", "A/A1/", "A/A2/", "B/"}));
                    }}),
    tressel::test::CaseName());

TEST(FolderHandlers, CancelledBrowserChangesNothing) {
  Fakes fakes;
  fakes.folders.Append("kept");
  fakes.folder_dialog.answer = std::nullopt;

  fakes.Handlers().ChooseFolder();

  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("kept"));
  EXPECT_THAT(fakes.log, ElementsAre("folder browser"));
}

// With room for two, A/ and A/A1/ go in and B/ is refused. The entries already taken stay, the
// counter is set to 2, and only then is the notice raised: it is modal, so the window must show
// the right count behind it.
TEST(FolderHandlers, RefusedLineRaisesTheErrorNoticeKeepsTheEntriesAndRefreshesTheCounter) {
  TempDir dir;
  MakeFolders(dir.text(), {"A/A1", "B", "C"});
  Fakes::capacity = 2;
  Fakes fakes;
  Fakes::capacity = 1000;
  fakes.clipboard.text = dir.text();

  fakes.Handlers().ListClipboardFolder();

  const std::string root = test::Native(dir.text() + "/");
  EXPECT_THAT(EntriesOf(fakes.folders),
              ElementsAre(test::Native(root + "A/"), test::Native(root + "A/A1/")));
  EXPECT_THAT(fakes.log, ElementsAre("Label1 2", Error(texts::kErrorOccurred)));
}

TEST(FolderHandlers, ClipboardFailureOfF6LeavesEverythingAndReachesTheCaller) {
  Fakes fakes;
  fakes.folders.Append("kept");
  fakes.clipboard.fails = true;

  try {
    fakes.Handlers().ListClipboardFolder();
    FAIL() << "the failure was swallowed";
  } catch (const ClipboardError& error) {
    EXPECT_STREQ(error.what(), "Cannot open clipboard: Access is denied");
  }
  // The old entry is still there, so F6 has to read the clipboard before it clears the list.
  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("kept"));
  EXPECT_THAT(fakes.log, IsEmpty());
}

TEST(FolderHandlers, ClipboardFailureOfF7LeavesEverythingAndReachesTheCaller) {
  Fakes fakes;
  fakes.folders.Append("kept");
  fakes.clipboard.fails = true;

  EXPECT_THROW(fakes.Handlers().AppendClipboardText(), ClipboardError);
  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("kept"));
  EXPECT_THAT(fakes.log, IsEmpty());
}

struct AppendCase {
  const char* name;
  std::string text;
};

// Names the case in test names and failure messages.
void PrintTo(const AppendCase& c, std::ostream* os) {
  *os << c.name;
}

class F7Appends : public ::testing::TestWithParam<AppendCase> {};

// Two calls with the same text show that duplicates are kept and that the counter follows each
// append: 1 entry becomes 2, then 3.
TEST_P(F7Appends, TheTextExactlyAsReadAndRefreshesTheCounter) {
  Fakes fakes;
  fakes.folders.Append("first");
  fakes.clipboard.text = GetParam().text;
  JobHandlers handlers = fakes.Handlers();

  handlers.AppendClipboardText();
  handlers.AppendClipboardText();

  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("first", GetParam().text, GetParam().text));
  EXPECT_THAT(fakes.log, ElementsAre("Label1 2", "Label1 3"));
}

// Unlike F6, F7 looks at no folder: the empty text, quotes, blanks, line breaks and bytes that are
// not UTF-8 all become entries unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, F7Appends,
    ::testing::Values(AppendCase{"Folder", "/srv/share"}, AppendCase{"Empty", ""},
                      AppendCase{"BlanksAndBreaks", "  \"/a b/\"\r\n"},
                      AppendCase{"NotUtf8", "/x\xFF\xFE/"},
                      AppendCase{"Persian", "/\xD9\xBE\xD9\x88\xD8\xB4\xD9\x87/"}),
    tressel::test::CaseName());

TEST(FolderHandlers, F7AppendsTheTextUpToItsFirstNul) {
  Fakes fakes;
  // 10 bytes of /srv/share, the NUL and 10 bytes of /elsewhere make 21; without the length the
  // string would end at the NUL and the case would test nothing.
  fakes.clipboard.text = std::string("/srv/share\0/elsewhere", 21);

  fakes.Handlers().AppendClipboardText();

  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("/srv/share"));
  EXPECT_THAT(fakes.log, ElementsAre("Label1 1"));
}

// F6 turns a full list into a notice, F7 lets ListInsertError out to its caller. Nothing was
// added, so the counter is not touched.
TEST(FolderHandlers, F7RefusedLineReachesTheCallerAndLeavesTheCounter) {
  Fakes::capacity = 1;
  Fakes fakes;
  Fakes::capacity = 1000;
  fakes.folders.Append("full");
  fakes.clipboard.text = "/more";

  EXPECT_THROW(fakes.Handlers().AppendClipboardText(), ListInsertError);
  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre("full"));
  EXPECT_THAT(fakes.log, IsEmpty());
}

TEST(FolderHandlers, ClearEmptiesTheListAndShowsZeroEvenWhenEmpty) {
  Fakes fakes;
  fakes.folders.Append("a");
  JobHandlers handlers = fakes.Handlers();

  handlers.ClearFolders();
  handlers.ClearFolders();

  EXPECT_EQ(fakes.folders.Count(), 0);
  EXPECT_THAT(fakes.log, ElementsAre("Label1 0", "Label1 0"));
}

// Three folders against a limit of 2: the third is refused and the notice opens, during which
// another handler changes the same list. The listing must have finished with the list and the
// counter by then, since the final state is that of the F7 alone: one entry and Label1 1.
TEST(FolderHandlers, F7DuringTheErrorNoticeOfAListingShowsInTheList) {
  TempDir dir;
  MakeFolders(dir.text(), {"A", "B"});
  Fakes::capacity = 2;
  Fakes fakes;
  Fakes::capacity = 1000;
  MakeFolders(dir.text(), {"C"});
  fakes.clipboard.text = dir.text();
  JobHandlers handlers = fakes.Handlers();
  // Runs inside Raise. The list is full at this point, so it is emptied directly before F7
  // appends; without that the append would throw ListInsertError out of the open notice.
  fakes.notices.while_open = [&] {
    fakes.notices.while_open = nullptr;
    fakes.folders.Clear();
    handlers.AppendClipboardText();
  };

  handlers.ListClipboardFolder();

  EXPECT_THAT(EntriesOf(fakes.folders), ElementsAre(dir.text()));
  EXPECT_THAT(fakes.log, ElementsAre("Label1 2", Error(texts::kErrorOccurred), "Label1 1"));
}

// ---- The source file list ----

struct AddCase {
  const char* name;
  std::optional<std::vector<std::string>> chosen;
  std::set<std::string> refused;
  std::vector<std::string> rows;  // after one row "/before/old" that is there already
  std::vector<std::string> log;   // after the two resets and the dialog
};

// Names the case in test names and failure messages.
void PrintTo(const AddCase& c, std::ostream* os) {
  *os << c.name;
}

class AddFiles : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddFiles, ResetsBothIndicatorsFirstThenAppendsUnderAGuardEach) {
  Fakes fakes;
  fakes.files.rows.AppendRow(test::Native("/before/old"));
  // Paths in the table are written with / and converted by test::Native; the refused ones must be
  // converted like the chosen ones, as RefusingSourceList compares whole paths.
  for (const std::string& refused : GetParam().refused) {
    fakes.files.refused.insert(test::Native(refused));
  }
  if (GetParam().chosen) {
    fakes.open_file.answer = test::Native(*GetParam().chosen);
  }

  fakes.Handlers().AddFiles();

  std::vector<std::string> rows;
  for (int i = 0; i < fakes.files.Count(); ++i) {
    rows.push_back(fakes.files.PathAt(i) + "|" + fakes.files.rows.RowAt(i).name);
  }
  EXPECT_EQ(rows, test::Native(GetParam().rows));
  // Both indicators go back to 0 before the dialog opens, so this happens for a cancelled dialog
  // too.
  std::vector<std::string> log = {"folder pos 0", "file pos 0", "file dialog"};
  log.insert(log.end(), GetParam().log.begin(), GetParam().log.end());
  EXPECT_EQ(fakes.log, log);
}

// Files dropped on the list go the dialog's way: the same rows, counters and
// notices, but no dialog and no reset of the indicators (those belong to the click).
TEST_P(AddFiles, AppendFilesAddsWhatTheDialogWouldHaveAdded) {
  Fakes fakes;
  fakes.files.rows.AppendRow(test::Native("/before/old"));
  for (const std::string& refused : GetParam().refused) {
    fakes.files.refused.insert(test::Native(refused));
  }
  // No dialog means no cancelling: that case becomes an empty list, which must add nothing and log
  // nothing.
  const std::vector<std::string> paths =
      test::Native(GetParam().chosen.value_or(std::vector<std::string>{}));

  fakes.Handlers().AppendFiles(paths);

  std::vector<std::string> rows;
  for (int i = 0; i < fakes.files.Count(); ++i) {
    rows.push_back(fakes.files.PathAt(i) + "|" + fakes.files.rows.RowAt(i).name);
  }
  EXPECT_EQ(rows, test::Native(GetParam().rows));
  EXPECT_EQ(fakes.log, GetParam().log);
}

// Counters start at 2 because of the row that is there before. In OneRowFails the files give 1, an
// empty row and 3: the failed one raises the notice instead of refreshing the counter, the loop
// goes on, and the next count is 4 as the empty row is counted. A file already listed is added
// again.
INSTANTIATE_TEST_SUITE_P(
    Table, AddFiles,
    ::testing::Values(AddCase{"Cancelled", std::nullopt, {}, {"/before/old|old"}, {}},
                      AddCase{"ThreeInTheDialogsOrder",
                              std::vector<std::string>{"/d/c.txt", "/d/a.txt", "/e/b"},
                              {},
                              {"/before/old|old", "/d/c.txt|c.txt", "/d/a.txt|a.txt", "/e/b|b"},
                              {"Label3 2", "Label3 3", "Label3 4"}},
                      AddCase{"SameFileTwice",
                              std::vector<std::string>{"/before/old"},
                              {},
                              {"/before/old|old", "/before/old|old"},
                              {"Label3 2"}},
                      AddCase{
                          "OneRowFails",
                          std::vector<std::string>{"/d/1", "/d/bad", "/d/3"},
                          {"/d/bad"},
                          {"/before/old|old", "/d/1|1", "|", "/d/3|3"},
                          {"Label3 2", "error " + std::string(texts::kErrorOccurred), "Label3 4"}}),
    tressel::test::CaseName());

struct DelCase {
  const char* name;
  std::vector<int> selected;
  std::vector<std::string> rows_left;
  std::vector<std::string> log;
};

// Names the case in test names and failure messages.
void PrintTo(const DelCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteSelectedFiles : public ::testing::TestWithParam<DelCase> {};

TEST_P(DeleteSelectedFiles, RemovesTheSelectedRowsOrWarns) {
  Fakes fakes;
  for (const char* path : {"/0", "/1", "/2", "/3", "/4"}) {
    fakes.files.rows.AppendRow(path);
  }
  for (const int row : GetParam().selected) {
    fakes.files.rows.SetSelected(row, true);
  }

  fakes.Handlers().DeleteSelectedFiles();

  std::vector<std::string> rows;
  for (int i = 0; i < fakes.files.Count(); ++i) {
    rows.push_back(fakes.files.PathAt(i));
  }
  EXPECT_EQ(rows, GetParam().rows_left);
  EXPECT_EQ(fakes.log, GetParam().log);
}

// The selected positions are those before the removal. For {0, 2, 4} a loop removing upwards would
// go wrong: with /0 gone, position 2 is /3. One removal gives one counter line, with the rows
// left, and without a selection there is a warning and no counter line.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteSelectedFiles,
    ::testing::Values(DelCase{"NothingSelected",
                              {},
                              {"/0", "/1", "/2", "/3", "/4"},
                              {"warning " + std::string(texts::kSelectFileFirst)}},
                      DelCase{"NotNextToEachOther", {0, 2, 4}, {"/1", "/3"}, {"Label3 2"}},
                      DelCase{"One", {3}, {"/0", "/1", "/2", "/4"}, {"Label3 4"}},
                      DelCase{"Every", {0, 1, 2, 3, 4}, {}, {"Label3 0"}}),
    tressel::test::CaseName());

// ---- The lists as the copy run reads them ----

TEST(JobHandlersCopy, ListedTreeAndAddedFilesAreCopiedIntoEveryFolder) {
  TempDir dir;
  const std::string target = dir / "target";
  // Five folders are to be listed: A, A/A1, A/A2, B and the one with the Persian name. .hidden has
  // to stay out of the list and so out of the copy.
  MakeFolders(target, {"A/A1", "A/A2", "B", "\xD9\xBE\xD9\x88\xD8\xB4\xD9\x87", ".hidden"});
  test::MakeHidden(target + "/.hidden");
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"plain.bin", test::PatternBytes(20000, 1)},
      {"with space \xD9\x81\xD8\xA7\xDB\x8C\xD9\x84.txt", test::PatternBytes(8194, 2)},
#ifndef _WIN32
      // Windows names are UTF-16: none holds bytes that are not UTF-8.
      {"raw\xFF\xFE.dat", test::PatternBytes(1, 3)},
#endif
      {"empty", ""}};
  std::filesystem::create_directory(dir / "sources");
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : sources) {
    paths.push_back(dir / ("sources/" + name));
    test::WriteFileBytes(paths.back(), bytes);
  }

  Fakes fakes;
  JobHandlers handlers = fakes.Handlers();
  fakes.open_file.answer = paths;
  handlers.AddFiles();
  fakes.folder_dialog.answer = target;
  handlers.ChooseFolder();
  ASSERT_EQ(fakes.folders.Count(), 5);
  ASSERT_EQ(fakes.files.Count(), static_cast<int>(sources.size()));
  handlers.Start();

  EXPECT_THAT(fakes.notices.raised, ElementsAre("message " + std::string(texts::kCompletion)));
  for (const std::string folder :
       {"A/", "A/A1/", "A/A2/", "B/", "\xD9\xBE\xD9\x88\xD8\xB4\xD9\x87/"}) {
    for (const auto& [name, bytes] : sources) {
      EXPECT_EQ(test::ReadFileBytes(test::Native(target + "/" + folder) + name), bytes)
          << folder << name;
    }
  }
  // Neither the hidden folder nor the chosen folder itself gets a copy, because the list holds
  // only the visible folders below the chosen one.
  for (const auto& [name, bytes] : sources) {
    EXPECT_FALSE(test::Exists(target + "/.hidden/" + name));
    EXPECT_FALSE(test::Exists(target + "/" + name));
  }
  EXPECT_EQ(fakes.folder_progress.maximum, 5);
  EXPECT_EQ(fakes.folder_progress.position, 5);
}

TEST(JobHandlersCopy, StartWithAnEmptyFolderListRefusesTheRun) {
  Fakes fakes;
  // A source is listed so that the missing folders are the only reason to refuse. The completion
  // message must not follow the error.
  fakes.open_file.answer = std::vector<std::string>{"/etc/hostname"};
  JobHandlers handlers = fakes.Handlers();
  handlers.AddFiles();
  handlers.Start();

  EXPECT_THAT(fakes.notices.raised, ElementsAre(Error(texts::kNoFolderSelected)));
}

// ---- Paths named on the command line or handed over by another start ----

struct PathsCase {
  const char* name;
  std::vector<std::string> paths;           // below the test's folder; "" alone is left as it is
  std::vector<std::string> folder_entries;  // below the test's folder
  std::vector<std::string> files;           // below the test's folder
  std::vector<std::string> refused;         // below the test's folder
  // Empty when the case takes no folder; the test then expects the old list and the old remembered
  // folder.
  std::string remembered;                   // what the browser opens at next
};

void PrintTo(const PathsCase& c, std::ostream* os) {
  *os << c.name;
}

// The folders and files the paths name.
class PathsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFolders(dir_.text(), {"one/A", "one/B/B1", "two/C", "empty"});
    test::WriteFileBytes(dir_ / "first.txt", "1");
    test::WriteFileBytes(dir_ / "second.txt", "2");
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
#endif
    fakes_.folders.Append("entry from before");
    fakes_.folder_dialog.remembered = "remembered before";
  }
  // An empty path stays empty; joined to the folder it would name dir_ itself and be taken as a
  // folder.
  std::string Full(const std::string& below) const {
    return below.empty() ? below : test::Native(dir_.text() + "/" + below);
  }
  std::vector<std::string> Full(const std::vector<std::string>& below) const {
    std::vector<std::string> full;
    for (const std::string& path : below) {
      full.push_back(Full(path));
    }
    return full;
  }

  TempDir dir_;
  Fakes fakes_;
};

class TakePaths : public PathsTree, public ::testing::WithParamInterface<PathsCase> {};

TEST_P(TakePaths, FoldersAreListedFilesAddedAndTheRestRefused) {
  const PathsCase& c = GetParam();
  fakes_.Handlers().TakePaths(Full(c.paths), std::nullopt);

  std::vector<std::string> expected_entries = Full(c.folder_entries);
  for (std::string& entry : expected_entries) {
    entry += test::Native("/");
  }
  if (c.folder_entries.empty() && c.remembered.empty()) {
    expected_entries = {"entry from before"};
  }
  EXPECT_EQ(EntriesOf(fakes_.folders), expected_entries);
  std::vector<std::string> files;
  for (int i = 0; i < fakes_.files.Count(); ++i) {
    files.push_back(fakes_.files.PathAt(i));
  }
  EXPECT_EQ(files, Full(c.files));
  std::vector<std::string> notices;
  for (const std::string& path : c.refused) {
    notices.push_back(Error(RefusedPathNotice(path == "" ? path : Full(path))));
  }
  EXPECT_EQ(fakes_.notices.raised, notices);
  EXPECT_EQ(fakes_.folder_dialog.remembered,
            c.remembered.empty() ? "remembered before" : Full(c.remembered));
  if (!c.remembered.empty()) {
    EXPECT_EQ(fakes_.folder_counter.value, std::to_string(expected_entries.size()));
  }
  EXPECT_EQ(fakes_.file_counter.value, c.files.empty() ? "" : std::to_string(c.files.size()));
  // The dialogs themselves never open.
  EXPECT_THAT(fakes_.log, ::testing::Not(::testing::Contains("folder browser")));
  EXPECT_THAT(fakes_.log, ::testing::Not(::testing::Contains("file dialog")));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, TakePaths,
    ::testing::Values(
        PathsCase{"OneFolder", {"one"}, {"one/A", "one/B", "one/B/B1"}, {}, {}, "one"},
        PathsCase{"OneFolderWithATrailingSeparator",
                  {"one/"},
                  {"one/A", "one/B", "one/B/B1"},
                  {},
                  {},
                  "one"},
        PathsCase{"LaterFoldersAreAppendedInOrder",
                  {"two", "one"},
                  {"two/C", "one/A", "one/B", "one/B/B1"},
                  {},
                  {},
                  "one"},
        PathsCase{"AFolderWithoutSubfoldersEmptiesTheList", {"empty"}, {}, {}, {}, "empty"},
        PathsCase{"Files", {"first.txt", "second.txt"}, {}, {"first.txt", "second.txt"}, {}, ""},
        PathsCase{"FilesAndFoldersMixed",
                  {"second.txt", "one", "first.txt", "two"},
                  {"one/A", "one/B", "one/B/B1", "two/C"},
                  {"second.txt", "first.txt"},
                  {},
                  "two"},
        PathsCase{"AMissingPathIsRefusedTheOthersTaken",
                  {"missing", "first.txt", "two"},
                  {"two/C"},
                  {"first.txt"},
                  {"missing"},
                  "two"},
        PathsCase{"AnEmptyPathIsRefused", {""}, {}, {}, {""}, ""},
        PathsCase{"NoPathsChangeNothing", {}, {}, {}, {}, ""}),
    test::CaseName());

// Starts of one selection in a file manager (Explorer starts one per item, each
// handing its paths over) make one command line; a start apart from them begins anew.
struct StartsCase {
  const char* name;
  // Each start: when it began (ms), and its paths below the test's folder.
  std::vector<std::pair<std::optional<std::int64_t>, std::vector<std::string>>> starts;
  std::vector<std::string> folder_entries;  // below the test's folder
};

void PrintTo(const StartsCase& c, std::ostream* os) {
  *os << c.name;
}

class TakePathsOfStarts : public PathsTree, public ::testing::WithParamInterface<StartsCase> {};

TEST_P(TakePathsOfStarts, OneSelectionsFoldersAreListedTogether) {
  const StartsCase& c = GetParam();
  JobHandlers handlers = fakes_.Handlers();
  for (const auto& [started, paths] : c.starts) {
    handlers.TakePaths(Full(paths), started);
  }
  std::vector<std::string> expected = Full(c.folder_entries);
  for (std::string& entry : expected) {
    entry += test::Native("/");
  }
  EXPECT_EQ(EntriesOf(fakes_.folders), expected);
  EXPECT_EQ(fakes_.folder_counter.value, std::to_string(expected.size()));
  EXPECT_THAT(fakes_.notices.raised, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, TakePathsOfStarts,
    ::testing::Values(StartsCase{"StartsMomentsApartAppend",
                                 {{1000, {"one"}}, {1040, {"two"}}},
                                 {"one/A", "one/B", "one/B/B1", "two/C"}},
                      StartsCase{"ALaterArrivalOfAnEarlierStartJoinsToo",
                                 {{1040, {"two"}}, {1000, {"one"}}},
                                 {"two/C", "one/A", "one/B", "one/B/B1"}},
                      StartsCase{
                          "EachCloseToTheOnesBeforeMakesAChain",
                          {{1000, {"one"}}, {1900, {"two"}}, {2900, {"empty"}}, {3800, {"two"}}},
                          {"one/A", "one/B", "one/B/B1", "two/C", "two/C"}},
                      StartsCase{"AStartApartListsAnew",
                                 {{1000, {"one"}}, {1000 + SelectionStarts::kApartMs + 1, {"two"}}},
                                 {"two/C"}},
                      StartsCase{"StartsOfUnknownBeginningNeverJoin",
                                 {{std::nullopt, {"one"}}, {std::nullopt, {"two"}}},
                                 {"two/C"}},
                      StartsCase{"AStartAfterOneOfUnknownBeginningListsAnew",
                                 {{std::nullopt, {"one"}}, {5, {"two"}}},
                                 {"two/C"}},
                      StartsCase{"FilesFirstTheFirstFolderStillReplaces",
                                 {{1000, {"first.txt"}}, {1010, {"one"}}, {1020, {"two"}}},
                                 {"one/A", "one/B", "one/B/B1", "two/C"}}),
    test::CaseName());

#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(SpecialFiles, TakePaths,
                         ::testing::Values(PathsCase{"AFifoIsNeitherFileNorFolder",
                                                     {"fifo", "one"},
                                                     {"one/A", "one/B", "one/B/B1"},
                                                     {},
                                                     {"fifo"},
                                                     "one"}),
                         test::CaseName());

// Every listing taken is opened from its own folder down at copy time: a link that
// replaces a folder of the first of two listings fails its copies, nothing is
// written where it leads.
TEST(TakePathsCopy, FoldersOfEveryListingAreOpenedWithoutFollowingLinks) {
  TempDir dir;
  MakeFolders(dir.text(), {"one/A", "two/C", "elsewhere"});
  test::WriteFileBytes(dir / "source.txt", "bytes");
  Fakes fakes;
  JobHandlers handlers = fakes.Handlers();
  handlers.TakePaths(std::vector<std::string>{dir / "one", dir / "two", dir / "source.txt"},
                     std::nullopt);
  ASSERT_EQ(EntriesOf(fakes.folders), (std::vector<std::string>{dir / "one/A/", dir / "two/C/"}));

  std::filesystem::rename(dir / "one/A", dir / "one/A.moved");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "one/A");
  handlers.Start();

  EXPECT_THAT(fakes.notices.raised,
              ElementsAre(Error(texts::kCopyFailed), "message " + std::string(texts::kCompletion)));
  EXPECT_FALSE(test::Exists(dir / "elsewhere/source.txt"));
  EXPECT_EQ(test::ReadFileBytes(dir / "two/C/source.txt"), "bytes");
}
#endif

}  // namespace
}  // namespace tressel::core
