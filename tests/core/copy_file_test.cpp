/*
 * Runs CopyFile on real files in a temporary folder and checks what it returns or throws, what
 * stands under the destination's name afterwards, and which positions the indicator logged.
 * Changes in the middle of a copy come in through two hooks: the indicator's after_position
 * callback, which runs between blocks, and the platform layer's close-failure hook. Cases that
 * need a file size limit, another user or an alarm run in a child process and hand their result
 * back as one number, so state held in memory there has to be checked there. Later tests share a
 * CopyContext between copies, or give it a listing, to pin down which folder a path leads to. The
 * final table checks the indicator's scaling by numbers alone, without files.
 */
#include "core/copy/copy_file.h"
#include "support/case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>

#include "core/copy/progress_scale.h"
#include "core/listing/listed_folders.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "test_support.h"

namespace tressel {
namespace {

using core::CopyFile;
using core::CopyOutcome;
using test::ErrorCodeOf;
using test::Exists;
using test::PatternBytes;
using test::ReadFileBytes;
using test::RecordingIndicator;
using test::TempDir;
using test::WriteFileBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

class CopyFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay declared before the indicator, which is built on it and writes to it: members are
  // constructed in this order and destroyed in reverse.
  std::vector<std::string> log;
  RecordingIndicator indicator{log};
};

// --- Block boundaries ---------------------------------------------------------

struct BlockCase {
  std::size_t size;
  // One entry per block read, each the running total of bytes copied. With blocks of 8194 bytes,
  // 8195 bytes give 8194 and then 8195; an empty file gives none.
  std::vector<std::int32_t> positions;  // after "pos 0"
};

class CopyFileBlocks : public CopyFileTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(CopyFileBlocks, CopiesWholeBlocksAndAdvancesTheIndicatorOncePerBlock) {
  const BlockCase& param = GetParam();
  const std::string source = dir / "source.bin";
  const std::string destination = dir / "destination.bin";
  WriteFileBytes(source, PatternBytes(param.size));

  // The system's count of read calls (none under Wine: the blocks show in the
  // indicator's positions only).
  const bool counts_reads = *test::PosixMeansMissing() == '\0';
  // Sampling the counter may itself cost reads. Two samples in a row measure that cost, which is
  // then taken off the difference around the copy. If one sample costs 2 reads and the counter
  // rises by 5 over the copy, the copy made 3.
  const std::uint64_t calibration = counts_reads ? test::ReadCallsSoFar() : 0;
  const std::uint64_t overhead = counts_reads ? test::ReadCallsSoFar() - calibration : 0;
  const std::uint64_t before = counts_reads ? test::ReadCallsSoFar() : 0;
  EXPECT_EQ(CopyFile(source, destination, indicator), CopyOutcome::kCopied);
  // Nothing may come between the copy and this sample, because a read made by the test itself
  // would be counted as one of CopyFile's.
  const std::uint64_t reads = counts_reads ? test::ReadCallsSoFar() - before - overhead : 0;

  EXPECT_EQ(ReadFileBytes(destination), PatternBytes(param.size));
  // These three entries are due for each size, before the first block. For an empty file they are
  // the whole log, since its position is already at the maximum of 0.
  std::vector<std::string> expected = {"min 0", "max " + std::to_string(param.size), "pos 0"};
  for (const std::int32_t position : param.positions) {
    expected.push_back("pos " + std::to_string(position));
  }
  EXPECT_THAT(log, ElementsAreArray(expected));
  if (counts_reads) {
    // The loop has to stop by the size it knows, not by a read that returns nothing: 8194 bytes
    // allow one read, 16388 allow two, and an empty file allows none.
    EXPECT_EQ(reads, param.positions.size()) << "one read per block, none past the size";
  }
}

// The sizes sit on both sides of the multiples of 8194: 8193 and 8194 fit one block, 8195 needs a
// second for one byte, 16388 fills two exactly, and 16389 needs a third.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyFileBlocks,
    ::testing::Values(BlockCase{0, {}}, BlockCase{1, {1}}, BlockCase{8193, {8193}},
                      BlockCase{8194, {8194}}, BlockCase{8195, {8194, 8195}},
                      BlockCase{16388, {8194, 16388}}, BlockCase{16389, {8194, 16388, 16389}}),
    [](const auto& param_info) { return "Bytes" + std::to_string(param_info.param.size); });

TEST_F(CopyFileTest, ALongerExistingDestinationEndsWithTheSourceLengthAndContent) {
  WriteFileBytes(dir / "source", PatternBytes(10000, 1));
  // The old content is 40000 bytes longer than the new. Overwriting without cutting the file to
  // length would leave that tail behind the copy.
  WriteFileBytes(dir / "destination", PatternBytes(50000, 2));
  CopyFile(dir / "source", dir / "destination", indicator);
  EXPECT_EQ(ReadFileBytes(dir / "destination"), PatternBytes(10000, 1));
}

TEST_F(CopyFileTest, EachCopyStartsItsIndicatorAtZeroAndEndsAtItsOwnSize) {
  WriteFileBytes(dir / "big", PatternBytes(9000));
  WriteFileBytes(dir / "small", PatternBytes(10));
  CopyFile(dir / "big", dir / "big-copy", indicator);
  // The indicator is used again but its log is emptied, so a maximum of 9000 or a position carried
  // over from the first copy would show up in the comparison below.
  log.clear();
  CopyFile(dir / "small", dir / "small-copy", indicator);
  EXPECT_THAT(log, ElementsAre("min 0", "max 10", "pos 0", "pos 10"));
}

// --- Failures -------------------------------------------------------------------

TEST_F(CopyFileTest, AMissingSourceFailsWithoutCreatingTheDestination) {
  // ErrorCodeOf gives the code of the error thrown, or -1 when nothing was thrown. The two checks
  // after it fix the order of work: the source is opened before the destination is created and
  // before the indicator is touched.
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "missing", dir / "destination", indicator); }),
            platform::kErrorNotFound);
  EXPECT_FALSE(Exists(dir / "destination"));
  EXPECT_TRUE(log.empty());
}

#ifndef _WIN32  // mode bits and another user
TEST_F(CopyFileTest, AReadOnlySourceFailsAtTheOpenWithoutCreatingTheDestination) {
  // The source will be readable by everybody, and the copy is still expected to fail with EACCES,
  // so CopyFile has to ask for more than read access when it opens the source.
  WriteFileBytes(dir / "source", "content");
  fs::permissions(dir / "source",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::all);  // the child may create files here
  // Root is not held back by mode bits, so the copy runs as an unprivileged user. The privileges
  // are dropped in a child because the test process needs its own for the rest of the run.
  const int code = test::RunInChild(
      [&] { return ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }); },
      /*drop_privileges=*/true);
  EXPECT_EQ(code, EACCES);
  EXPECT_FALSE(Exists(dir / "copy"));
}

TEST_F(CopyFileTest, ADestinationThatCannotBeWrittenFailsAndKeepsItsContent) {
  WriteFileBytes(dir / "source", "new content");
  // All bits are set because a source with read bits alone is refused, as the test above shows,
  // and this case is about the destination.
  fs::permissions(dir / "source", fs::perms::all);
  WriteFileBytes(dir / "destination", "old content");  // root's, 0644: read-only for nobody
  fs::permissions(dir / "destination", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
  const int code = test::RunInChild(
      [&] {
        return ErrorCodeOf([&] { CopyFile(dir / "source", dir / "destination", indicator); });
      },
      /*drop_privileges=*/true);
  EXPECT_EQ(code, EACCES);
  // The refusal has to come before the destination is emptied; a file cut to length first would
  // have lost its old content.
  EXPECT_EQ(ReadFileBytes(dir / "destination"), "old content");
}

#endif

TEST_F(CopyFileTest, AFolderWhereTheDestinationFileShouldBeFailsAndStaysAFolder) {
  WriteFileBytes(dir / "source", "content");
  fs::create_directory(dir / "destination");
  // A file inside makes the folder's survival visible in full: clean-up after the failed copy may
  // remove neither the folder nor what it holds.
  WriteFileBytes(dir / "destination/inside", "kept");
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "destination", indicator); }),
            platform::kErrorIsFolder);
  EXPECT_TRUE(fs::is_directory(dir / "destination"));
  EXPECT_EQ(ReadFileBytes(dir / "destination/inside"), "kept");
}

#ifndef _WIN32  // the code differs between Windows and Wine
TEST_F(CopyFileTest, AMissingDestinationFolderFailsAndIsNotCreated) {
  WriteFileBytes(dir / "source", "content");
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "no/such/file", indicator); }),
            ENOENT);
  // The first missing folder is checked, not just the file, so a copy that made parent folders on
  // its way to the error would be caught.
  EXPECT_FALSE(Exists(dir / "no"));
}
#endif

// --- Path length ----------------------------------------------------------------

// A path of exactly `units` UTF-16 code units below `base`, made of folders of 100
// letters (a folder name may hold at most 255 bytes); `letter` counts as one unit.
std::string PathOfUnits(const std::string& base, std::size_t units, const std::string& letter) {
  std::string path = base;
  // Each round adds 101 units, a separator and 100 letters, as long as the path stays shorter than
  // the target. From a base of 20 units to 259 it goes 20, 121, 222; then come a separator and 36
  // letters. The last name therefore never exceeds 100 letters, which is 200 bytes for two-byte
  // letters and below the limit for a name.
  while (platform::Utf16Length(path) + 1 + 100 < units) {
    path += platform::kSeparator;
    for (int i = 0; i < 100; ++i) {
      path += letter;
    }
  }
  path += platform::kSeparator;
  while (platform::Utf16Length(path) < units) {
    path += letter;
  }
  return path;
}

struct LengthCase {
  const char* name;
  std::size_t source_units;
  std::size_t destination_units;
  // The value -1 is what ErrorCodeOf returns when nothing is thrown, which lets one comparison
  // serve both successful and failing cases.
  int expected_code;  // -1: copied
  bool destination_created;
};

class CopyFilePathLength : public CopyFileTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CopyFilePathLength, PathsLongerThan259UnitsFailWithCode3BeforeTheyAreOpened) {
  const LengthCase& param = GetParam();
  // Persian letters: two bytes each in UTF-8, one unit each in UTF-16.
  const std::string source = PathOfUnits(dir / "s", param.source_units, "پ");
  const std::string destination = PathOfUnits(dir / "d", param.destination_units, "ب");
  // The parent folders exist for both paths, even the ones that are too long, so a refusal can't
  // be put down to a missing folder.
  fs::create_directories(test::PathOf(source).parent_path());
  fs::create_directories(test::PathOf(destination).parent_path());
  WriteFileBytes(source, "content");
  // Guards the set-up. If the temporary folder's own path were too long for PathOfUnits to hit the
  // target, the case would otherwise test some other length without notice.
  ASSERT_EQ(platform::Utf16Length(source), param.source_units);
  ASSERT_EQ(platform::Utf16Length(destination), param.destination_units);

  // At 259 units these paths take far more than 259 bytes in UTF-8, so the successful case also
  // shows that the limit counts UTF-16 units, not bytes.
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(source, destination, indicator); }), param.expected_code);
  EXPECT_EQ(Exists(destination), param.destination_created);
  EXPECT_EQ(ReadFileBytes(source), "content");
}

INSTANTIATE_TEST_SUITE_P(
    Units, CopyFilePathLength,
    ::testing::Values(LengthCase{"Both259", 259, 259, -1, true},
                      LengthCase{"Source260", 260, 259, platform::kErrorPathTooLong, false},
                      LengthCase{"Destination260", 259, 260, platform::kErrorPathTooLong, false}),
    tressel::test::CaseName());

struct UnitsCase {
  const char* name;
  std::string text;
  std::size_t units;
};

class Utf16LengthTable : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(Utf16LengthTable, CountsUtf16CodeUnits) {
  EXPECT_EQ(platform::Utf16Length(GetParam().text), GetParam().units);
}

// A three-byte sequence is one unit, and a four-byte one is two because UTF-16 needs a surrogate
// pair for it. Bytes that form no valid sequence count one each: a, FF, FE, b make 4, a lone D9
// makes 1, and the overlong C0 AF makes 2. The literal is split before the b because a hexadecimal
// escape would otherwise take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(Texts, Utf16LengthTable,
                         ::testing::Values(UnitsCase{"Ascii", "/tmp/a.txt", 10},
                                           UnitsCase{"Persian", "پوشه", 4},
                                           UnitsCase{"ThreeByte", "\xE2\x82\xAC", 1},
                                           UnitsCase{"OutsideTheBasicPlane", "\xF0\x9F\x93\x81", 2},
                                           UnitsCase{"InvalidBytes",
                                                     "a\xFF\xFE"
                                                     "b",
                                                     4},
                                           UnitsCase{"TruncatedSequence", "\xD9", 1},
                                           UnitsCase{"OverlongEncoding", "\xC0\xAF", 2}),
                         tressel::test::CaseName());

#ifdef _WIN32
// Stands in for all cases up to the matching #endif, so that a run on Windows reports them as
// skipped with the reason.
TEST(CopyFilePosixCases, OnWindows) {
  GTEST_SKIP() << "POSIX only: hard links, RLIMIT_FSIZE, FIFOs, sockets, device nodes, umask, "
                  "mode bits, another user, symbolic links and the close seam's faults; the "
                  "Windows file layer's own cases are in platform_win32_test.cpp";
}
#else
// --- The same file ----------------------------------------------------------------

struct SameFileCase {
  const char* name;
  const char* destination;  // relative to the test folder; "link" is a hard link
};

class CopyFileSameFile : public CopyFileTest, public ::testing::WithParamInterface<SameFileCase> {};

// The source is the same path in each case; only the destination's spelling changes. Opening such
// a destination for writing and emptying it would destroy the source, so the match has to be found
// before that.
TEST_P(CopyFileSameFile, IsSkippedAndLeavesTheSourceUnchanged) {
  fs::create_directory(dir / "folder");
  WriteFileBytes(dir / "folder/file", PatternBytes(20000));
  fs::create_hard_link(dir / "folder/file", dir / "link");
  EXPECT_EQ(CopyFile(dir / "folder/file", dir / GetParam().destination, indicator),
            CopyOutcome::kSkippedSameFile);
  EXPECT_EQ(ReadFileBytes(dir / "folder/file"), PatternBytes(20000));
  // The position jumps from 0 straight to 20000. A real copy of this size would log 8194 and 16388
  // on the way, so the log shows that no block was copied while the indicator still ends full.
  EXPECT_THAT(log, ElementsAre("min 0", "max 20000", "pos 0", "pos 20000"));
}

// The first four destinations are spellings of one path. The hard link is a different name
// altogether, so comparing path texts, even after normalising them, could not recognise it; the
// identity of the file itself has to be compared.
INSTANTIATE_TEST_SUITE_P(Spellings, CopyFileSameFile,
                         ::testing::Values(SameFileCase{"Identical", "folder/file"},
                                           SameFileCase{"DotSegment", "folder/./file"},
                                           SameFileCase{"DoubledSeparator", "folder//file"},
                                           SameFileCase{"ParentSegment", "folder/../folder/file"},
                                           SameFileCase{"HardLink", "link"}),
                         tressel::test::CaseName());

// --- Failures in the middle of a copy ---------------------------------------------

TEST_F(CopyFileTest, AWriteBeyondTheFileSizeLimitFailsClosesBothFilesAndRemovesTheCopy) {
  WriteFileBytes(dir / "source", PatternBytes(100000));
  // The size limit holds for the whole process and a lowered hard limit can't be raised again
  // without privilege, so it is set in a child. The indicator's state stays there too, hence the
  // checks inside.
  const int code = test::RunInChild(
      [&] {
        // By default this signal ends the process when a write passes the limit. With it ignored,
        // the write returns EFBIG, which is the error CopyFile has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit falls inside the third block: two blocks end at 16388 and a third would end at
        // 24582. The failure thus comes after real progress, and a partly written third block must
        // not move the indicator.
        const rlimit limit{20000, 20000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          // The results 200 to 202 name the check that failed in the child. They can't be mistaken
          // for the expected EFBIG, which is the only value the parent accepts.
          return 200;
        }
        // Counted just before the copy and compared just after it, so a source or destination left
        // open on the error path shows up as a difference.
        const int descriptors = test::OpenDescriptorCount();
        const int error = ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); });
        if (test::OpenDescriptorCount() != descriptors) {
          return 201;
        }
        // The last position shows what was written before the failure.
        if (indicator.position != 16388) {
          return 202;
        }
        return error;
      },
      /*drop_privileges=*/false);
  EXPECT_EQ(code, EFBIG);
  EXPECT_FALSE(Exists(dir / "copy"));
  EXPECT_EQ(ReadFileBytes(dir / "source"), PatternBytes(100000));
}

TEST_F(CopyFileTest, ADeviceIsNeverWrittenNorRemoved) {
  WriteFileBytes(dir / "source", PatternBytes(5000));
  const int descriptors = test::OpenDescriptorCount();
  // A write to /dev/full fails with ENOSPC, so a copy that got as far as writing would end with
  // another code, and its clean-up could then take the device node away. Expecting
  // kErrorNotRegularFile puts the refusal before any of that.
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", "/dev/full", indicator); }),
            platform::kErrorNotRegularFile);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(log.empty()) << "refused before the indicator was set";
  struct stat info {};
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(CopyFileTest, ASourceTruncatedDuringTheCopyFailsAndRemovesTheCopy) {
  WriteFileBytes(dir / "source", PatternBytes(30000));
  // The callback runs while the copy is under way. At 8194 the first block is done and the size of
  // 30000 was taken long before, so the next read finds nothing although 21806 bytes are still
  // due.
  indicator.after_position = [&] {
    if (indicator.position == 8194) {
      fs::resize_file(dir / "source", 0);
    }
  };
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }),
            platform::kErrorEndedEarly);
  EXPECT_FALSE(Exists(dir / "copy"));
  // The maximum stays at 30000 and the log ends at 8194: a copy that fails must not move the
  // indicator to its end.
  EXPECT_THAT(log, ElementsAre("min 0", "max 30000", "pos 0", "pos 8194"));
}

TEST_F(CopyFileTest, AFailedCopyOverAnExistingFileRemovesTheEmptiedFile) {
  WriteFileBytes(dir / "source", PatternBytes(30000));
  WriteFileBytes(dir / "copy", "an older copy");
  indicator.after_position = [&] {
    if (indicator.position == 8194) {
      // Cut to 100 bytes, the source ends before offset 8194, where the copy would go on reading.
      // The older copy was already emptied by then, so there is nothing to restore and the partial
      // file is removed instead.
      fs::resize_file(dir / "source", 100);
    }
  };
  // Checks only that some error was thrown; -1 would mean that the copy had counted as a success.
  EXPECT_NE(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), -1);
  EXPECT_FALSE(Exists(dir / "copy"));
}

TEST_F(CopyFileTest, ASourceThatGrowsDuringTheCopyYieldsWhatTheLastWholeBlockReadFinds) {
  // One byte more than a block, so a second read is due when the append lands after the first. The
  // copy ends up with 8195 + 100 = 8295 bytes, while the indicator keeps the maximum of 8195 taken
  // at the start.
  const std::string start = PatternBytes(8195, 1);
  const std::string growth = PatternBytes(100, 2);
  WriteFileBytes(dir / "source", start);
  indicator.after_position = [&] {
    if (indicator.position == 8194) {
      std::ofstream(dir / "source", std::ios::binary | std::ios::app) << growth;
    }
  };
  CopyFile(dir / "source", dir / "copy", indicator);
  // The second read still asks for a whole block, so it takes the byte that was
  // left and all 100 new ones.
  EXPECT_EQ(ReadFileBytes(dir / "copy"), start + growth);
  EXPECT_EQ(indicator.position, 8195) << "the indicator stops at its maximum";
}

// --- What lies under the destination's name ---------------------------------------

// The entry at `path`, as lstat sees it: type, bits, device, link target, content.
std::string Described(const std::string& path) {
  // Uses lstat so that a link is described as itself and not as its target. A regular file with
  // mode 0600 gives "33152 0 " and then its content. Two such texts taken before and after a copy
  // are equal only if type, bits, device number, link target and content are unchanged.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return "nothing";
  }
  std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_rdev);
  if (S_ISLNK(info.st_mode)) {
    text += " -> " + fs::read_symlink(path).string();
  } else if (S_ISREG(info.st_mode)) {
    // Content is read for regular files only: opening a FIFO to read it would wait for a writer,
    // and the test itself would hang.
    text += " " + ReadFileBytes(path);
  }
  return text;
}

struct NameCase {
  const char* name;
  // Makes what stands under the destination's name `at`; `outside` is a folder
  // beside the test's. Returns why it cannot be made here, or nothing.
  std::function<std::string(const std::string& at, const std::string& outside)> make;
  int code;
  // Searched for within the error's message, not compared with the whole, so a case may give just
  // the telling part of it.
  const char* reason;
};

class CopyFileUnderAName : public CopyFileTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CopyFileUnderAName, WhatIsNoRegularFileIsRefusedUntouchedAndNothingWaits) {
  const std::string outside = dir / "outside";
  fs::create_directories(outside + "/folder");
  WriteFileBytes(outside + "/secret", "another user's secret");
  fs::permissions(outside + "/secret", fs::perms::owner_read | fs::perms::owner_write);
  WriteFileBytes(dir / "source", PatternBytes(3000));
  fs::create_directory(dir / "destination");
  const std::string at = dir / "destination/file";
  // Some kinds of entry can't be made on each system or by each user. The case is then skipped
  // with the reason, as a pass would claim something that was never tried.
  const std::string cannot = GetParam().make(at, outside);
  if (!cannot.empty()) {
    GTEST_SKIP() << cannot;
  }
  // Taken after the entry was made and before the copy, as the state that the comparisons at the
  // end have to find again.
  const std::string before = Described(at);
  const std::string outside_secret = Described(outside + "/secret");

  // In a child with an alarm: a FIFO that blocked the copy would end it.
  std::string message;
  const int code = test::RunInChild(
      [&] {
        ::alarm(10);
        // The child's result tells the outcomes apart: 0 for the expected error, 1 for a copy that
        // went through, 2 for another code or message. A copy still waiting after ten seconds is
        // ended by SIGALRM, number 14, and shows as 128 + 14 = 142.
        try {
          CopyFile(dir / "source", at, indicator);
        } catch (const platform::IoError& error) {
          return error.code() == GetParam().code &&
                         std::string(error.what()).find(GetParam().reason) != std::string::npos
                     ? 0
                     : 2;
        }
        return 1;
      },
      /*drop_privileges=*/false);

  EXPECT_EQ(code, 0) << "1: copied; 2: another code or reason; 142: it hung";
  EXPECT_EQ(Described(at), before);
  EXPECT_EQ(Described(outside + "/secret"), outside_secret);
  // Following the dangling link would create the first of these files. The second would appear if
  // the copy went into the folder behind the link and used the destination's name there.
  EXPECT_FALSE(Exists(outside + "/made-by-the-copy"));
  EXPECT_FALSE(Exists(outside + "/folder/file"));
}

std::string MakeNothingElse(int result) {
  // An empty text means that the entry was made and the case can run. The reason is read from
  // errno here, so the failing call's value has to last until this point.
  return result == 0 ? std::string() : std::string("cannot make it here: ") + std::strerror(errno);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CopyFileUnderAName,
    ::testing::Values(
        NameCase{"LinkToAFileOutside",
                 [](const std::string& at, const std::string& outside) {
                   return MakeNothingElse(::symlink((outside + "/secret").c_str(), at.c_str()));
                 },
                 platform::kErrorIsLink, "is a symbolic link, which is never followed"},
        NameCase{"DanglingLink",
                 [](const std::string& at, const std::string& outside) {
                   return MakeNothingElse(
                       ::symlink((outside + "/made-by-the-copy").c_str(), at.c_str()));
                 },
                 platform::kErrorIsLink, "is a symbolic link"},
        NameCase{"LinkToAFolder",
                 [](const std::string& at, const std::string& outside) {
                   return MakeNothingElse(::symlink((outside + "/folder").c_str(), at.c_str()));
                 },
                 platform::kErrorIsLink, "is a symbolic link"},
        NameCase{"Fifo",
                 [](const std::string& at, const std::string&) {
                   return MakeNothingElse(::mkfifo(at.c_str(), 0666));
                 },
                 platform::kErrorNotRegularFile, "is a FIFO, not a regular file; nothing written"},
        NameCase{"Socket",
                 [](const std::string& at, const std::string&) {
                   sockaddr_un address{};
                   address.sun_family = AF_UNIX;
                   // The path and its closing zero byte must fit the fixed array in the address.
                   // Linux gives it 108 bytes, so 107 characters still fit and 108 are refused;
                   // the copy of size + 1 bytes below relies on this.
                   if (at.size() >= sizeof address.sun_path) {
                     return std::string("the path is too long for a socket");
                   }
                   std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
                   const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                   // Binding is what creates the socket's entry in the file system. The entry
                   // outlives the descriptor, so the socket can be closed at once and the name
                   // stays for the copy to meet.
                   const int bound =
                       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                   ::close(fd);
                   return MakeNothingElse(bound);
                 },
                 platform::kErrorNotRegularFile, "is a socket"},
        NameCase{"NullDevice",
                 [](const std::string& at, const std::string&) {
                   // Making a device node takes privileges that an ordinary user lacks. The call
                   // then fails, and its error text turns the case into a skipped one.
                   return MakeNothingElse(::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)));
                 },
                 platform::kErrorNotRegularFile, "is a character device"},
        NameCase{"Folder",
                 [](const std::string& at, const std::string&) {
                   return MakeNothingElse(::mkdir(at.c_str(), 0755));
                 },
                 EISDIR, "Is a directory"}),
    tressel::test::CaseName());

// --- Permission bits ----------------------------------------------------------------

class Umask {
 public:
  // The mask belongs to the whole process, and reading the old one is only possible by setting a
  // new one. The old value is kept and put back at the end of the scope, so later tests see the
  // mask they started with.
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type but keeps the set-ID and sticky bits beside the nine permission bits, so a
  // set-user-ID bit that was wrongly copied would show in the comparisons.
  return info.st_mode & 07777;
}

TEST_F(CopyFileTest, ANewCopyTakesTheSourcesPermissionBitsLessTheUmask) {
  const Umask mask(022);
  // None of these modes has a group or other write bit, so a mask of 022 takes nothing away and
  // the copy's mode must equal the source's exactly.
  for (const mode_t mode : {mode_t{0600}, mode_t{0755}, mode_t{0644}, mode_t{0700}}) {
    // Each mode gets its own file name, because a destination that already existed would keep its
    // old bits and the comparison would say nothing about new files.
    const std::string source = dir / ("source-" + std::to_string(mode));
    WriteFileBytes(source, "x");
    ::chmod(source.c_str(), mode);
    CopyFile(source, source + "-copy", indicator);
    EXPECT_EQ(ModeOf(source + "-copy"), mode) << std::oct << mode;
  }
}

TEST_F(CopyFileTest, TheUmaskTakesItsShareAsWhenCpCreatesAFile) {
  const Umask mask(027);
  WriteFileBytes(dir / "script", "x");
  ::chmod((dir / "script").c_str(), 04777);  // set-user-ID is no permission bit
  CopyFile(dir / "script", dir / "copy", indicator);
  // Without the set-user-ID bit, 04777 leaves 0777, and 0777 & ~027 is 0750. Had the bit been
  // carried over, ModeOf would return 04750.
  EXPECT_EQ(ModeOf(dir / "copy"), 0750u);
}

TEST_F(CopyFileTest, AnExistingDestinationKeepsItsOwnPermissionBits) {
  const Umask mask(022);
  WriteFileBytes(dir / "source", "new");
  ::chmod((dir / "source").c_str(), 0755);
  WriteFileBytes(dir / "destination", "old");
  ::chmod((dir / "destination").c_str(), 0640);
  CopyFile(dir / "source", dir / "destination", indicator);
  // The three possible answers differ: the source has 0755, a file newly written under this mask
  // would typically get 0644, and only a destination left as it was has 0640.
  EXPECT_EQ(ModeOf(dir / "destination"), 0640u);
  EXPECT_EQ(ReadFileBytes(dir / "destination"), "new");
}

// --- A close that fails ---------------------------------------------------------------

// Makes every close of a file whose path ends with `suffix` fail with EIO while it
// lives, after running `before_failing` (which may put something in the file's place).
class FailingCloses {
 public:
  explicit FailingCloses(std::string suffix, std::function<void()> before_failing = {}) {
    // The hook is a plain function pointer without a context argument, so its state sits in static
    // variables. Only one instance may live at a time: a second would overwrite the state of the
    // first, and whichever ended first would switch the hook off for both. The state is set before
    // the hook is installed, so Fail can't run on old values.
    Suffix() = std::move(suffix);
    Before() = std::move(before_failing);
    platform::SetCloseFailureHookForTesting(&Fail);
  }
  ~FailingCloses() {
    // The hook goes first, so that no close can reach the callback while it is being dropped. The
    // callback is cleared because it may hold references to the test's local variables, which are
    // about to end.
    platform::SetCloseFailureHookForTesting(nullptr);
    Before() = {};
  }

 private:
  static std::string& Suffix() {
    static std::string suffix;
    return suffix;
  }
  static std::function<void()>& Before() {
    static std::function<void()> before;
    return before;
  }
  static int Fail(const std::string& path) {
    // Returning 0 lets the close count as successful. The suffixes used by the tests start with a
    // slash, so "/copy" matches a file of exactly that name and not one called "other-copy".
    if (!path.ends_with(Suffix())) {
      return 0;
    }
    if (Before()) {
      Before()();
    }
    return EIO;
  }
};

TEST_F(CopyFileTest, ANewCopyWhoseCloseFailsIsRemoved) {
  WriteFileBytes(dir / "source", PatternBytes(20000));
  // Lives to the end of the test, so the hook is active during the copy and removed before the
  // next test, even if an expectation fails.
  const FailingCloses failing("/copy");
  const int descriptors = test::OpenDescriptorCount();

  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), EIO);
  EXPECT_FALSE(Exists(dir / "copy"));
  // A close that reports an error must still give the descriptor back; otherwise each such failure
  // would leave one open.
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFileBytes(dir / "source"), PatternBytes(20000));
}

TEST_F(CopyFileTest, AnEmptiedCopyWhoseCloseFailsIsRemoved) {
  WriteFileBytes(dir / "source", PatternBytes(20000));
  WriteFileBytes(dir / "copy", "an older copy");
  const FailingCloses failing("/copy");

  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), EIO);
  // The older copy was emptied before the new bytes went in, so it can't be brought back. What is
  // left under the name is a copy that may be incomplete, and it has to go.
  EXPECT_FALSE(Exists(dir / "copy"));
}

TEST_F(CopyFileTest, AFileThatTookTheCopysNameBeforeTheCleanUpIsLeftAlone) {
  WriteFileBytes(dir / "source", PatternBytes(20000));
  // Between the failed close and the clean-up, another file takes the name.
  const FailingCloses failing("/copy", [&] {
    // The file written by the copy moves to another name and a different file takes its place.
    // Clean-up by name alone would delete that other file; the clean-up has to see that the name
    // no longer stands for the file it wrote.
    fs::rename(dir / "copy", dir / "moved-away");
    WriteFileBytes(dir / "copy", "someone else's file");
  });

  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), EIO);
  EXPECT_EQ(ReadFileBytes(dir / "copy"), "someone else's file");
}

TEST_F(CopyFileTest, ASourceWhoseCloseFailsStillClosesAndRemovesTheCopy) {
  WriteFileBytes(dir / "source", PatternBytes(20000));
  // Only the source's path ends this way, so the destination closes without an error. The copy is
  // removed all the same, since CopyFile reports a failure, and both descriptors have to be
  // released.
  const FailingCloses failing("/source");
  const int descriptors = test::OpenDescriptorCount();

  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), EIO);
  EXPECT_FALSE(Exists(dir / "copy"));
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
}

// --- What a run shares ------------------------------------------------------------------

TEST_F(CopyFileTest, ADestinationThatIsAnotherSourceOfTheRunIsSkippedUnchanged) {
  fs::create_directories(dir / "tree/a");
  WriteFileBytes(dir / "tree/a/notes.txt", "inside the tree");
  WriteFileBytes(dir / "other-notes.txt", "elsewhere");
  fs::create_directory(dir / "other");
  fs::rename(dir / "other-notes.txt", dir / "other/notes.txt");
  const std::vector<std::string> sources = {dir / "tree/a/notes.txt", dir / "other/notes.txt"};
  core::CopyContext context;
  // The context has to know all sources before the first copy. Here the second source is copied
  // onto the first, which would overwrite a file that the same run is still meant to read.
  context.ProtectSources(sources);

  EXPECT_EQ(CopyFile(sources[1], dir / "tree/a/notes.txt", indicator, context),
            CopyOutcome::kSkippedSameFile);
  EXPECT_EQ(ReadFileBytes(dir / "tree/a/notes.txt"), "inside the tree");
  // As with a file copied onto itself, a skip moves the indicator to the source's full size, here
  // the 9 bytes of "elsewhere".
  EXPECT_EQ(indicator.position, static_cast<std::int32_t>(std::string("elsewhere").size()));
}

TEST_F(CopyFileTest, AHardLinkOfAnotherSourceIsSkippedUnchanged) {
  WriteFileBytes(dir / "first", "first");
  WriteFileBytes(dir / "second", "second");
  fs::create_directory(dir / "folder");
  // The destination's path is not in the list of sources, but the file behind it is: writing to it
  // would overwrite "second". The protection therefore has to go by file identity and not by path.
  fs::create_hard_link(dir / "second", dir / "folder/first");
  const std::vector<std::string> sources = {dir / "first", dir / "second"};
  core::CopyContext context;
  context.ProtectSources(sources);

  EXPECT_EQ(CopyFile(sources[0], dir / "folder/first", indicator, context),
            CopyOutcome::kSkippedSameFile);
  EXPECT_EQ(ReadFileBytes(dir / "second"), "second");
}

TEST_F(CopyFileTest, CopiesIntoOneFolderGoWhereItWasWhenItWasOpened) {
  fs::create_directories(dir / "tree/a");
  fs::create_directory(dir / "outside");
  WriteFileBytes(dir / "one", "1");
  WriteFileBytes(dir / "two", "2");
  core::CopyContext context;
  // The first copy makes the context open the folder. The same context has to serve the second
  // copy, because it is the open folder, not its path, that leads there after the rename.
  CopyFile(dir / "one", dir / "tree/a/one", indicator, context);
  // The folder is replaced by a link between two copies into it.
  fs::rename(dir / "tree/a", dir / "tree/a-moved");
  fs::create_directory_symlink(dir / "outside", dir / "tree/a");

  CopyFile(dir / "two", dir / "tree/a/two", indicator, context);

  // Looking up the path again would have followed the new link and written into "outside". The
  // file lands in the renamed folder because that is the one opened earlier.
  EXPECT_EQ(ReadFileBytes(dir / "tree/a-moved/two"), "2");
  EXPECT_FALSE(Exists(dir / "outside/two"));
}

// --- Listed folders: opened from the listed folder down, never through a link ----

struct ListedCase {
  const char* name;
  // Ends with a slash, because the test appends the file name to it directly.
  const char* listed;  // the entry the listing made, below tree/
  // What a writer in the tree does between the listing and the copy.
  std::function<void(const TempDir& dir)> change;
  // Where the copy lands, below tree/, or nullptr when it is refused with `code`.
  const char* written;
  // Read only when `written` is null; cases that expect a copy leave it at 0.
  int code = 0;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const ListedCase& c, std::ostream* os) {
  *os << c.name;
}

void MoveAside(const TempDir& dir, const std::string& folder) {
  // Renaming keeps the folder and its content alive under a new name, so a copy that went to the
  // old folder would show up below "a-moved", where the test looks for it.
  fs::rename(dir / ("tree/" + folder), dir / ("tree/" + folder + "-moved"));
}

class CopyFileIntoAListedFolder : public CopyFileTest,
                                  public ::testing::WithParamInterface<ListedCase> {};

// What counts is what stands in the tree when the copy runs. A real folder is used even if it was
// made anew after the listing; a link or a regular file in place of a listed folder, or of a
// listed one above it, is refused as replaced; a folder that is gone is reported as not found.
TEST_P(CopyFileIntoAListedFolder, GoesIntoTheRealFolderThereOrNowhere) {
  // A tree that others can write, with folders of the same names outside it.
  fs::create_directories(dir / "tree/a/etc");
  fs::create_directories(dir / "tree/b");
  fs::create_directories(dir / "outside/etc");
  fs::create_directories(dir / "outside/a/etc");
  WriteFileBytes(dir / "notes.txt", "notes");
  core::ListedFolders listed;
  // Follows the order of a listing: first the folder where it began, then each folder below it,
  // parents before children.
  listed.Began(dir / "tree/");
  listed.Listed(dir / "tree/a/");
  listed.Listed(dir / "tree/a/etc/");
  listed.Listed(dir / "tree/b/");
  // Has to run after the listing and before the copy, since the cases are about a tree that
  // changes between those two steps.
  GetParam().change(dir);
  // The context gets the listing by address. The listing is declared first and so outlives the
  // context.
  core::CopyContext context(&listed);

  const std::string entry = dir / (std::string("tree/") + GetParam().listed);
  const int code =
      ErrorCodeOf([&] { CopyFile(dir / "notes.txt", entry + "notes.txt", indicator, context); });

  if (GetParam().written != nullptr) {
    EXPECT_EQ(code, -1);
    EXPECT_EQ(ReadFileBytes(dir / (std::string("tree/") + GetParam().written)), "notes");
  } else {
    EXPECT_EQ(code, GetParam().code);
  }
  for (const char* elsewhere :
       {"outside/notes.txt", "outside/etc/notes.txt", "outside/a/etc/notes.txt",
        "tree/a-moved/notes.txt", "tree/a-moved/etc/notes.txt", "tree/etc/notes.txt"}) {
    // Covers places a copy would reach through a followed link or a renamed folder. With "a"
    // replaced by a link to "outside", for example, the listed "a/etc/" would lead to
    // "outside/etc/notes.txt".
    EXPECT_FALSE(Exists(dir / elsewhere)) << elsewhere;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CopyFileIntoAListedFolder,
    ::testing::Values(ListedCase{"Unchanged", "a/", [](const TempDir&) {}, "a/notes.txt"},
                      ListedCase{"DeletedAndMadeAgain", "a/etc/",
                                 [](const TempDir& d) {
                                   fs::remove_all(d / "tree/a/etc");
                                   fs::create_directory(d / "tree/a/etc");
                                 },
                                 "a/etc/notes.txt"},
                      ListedCase{"FolderAboveItMadeAgain", "a/etc/",
                                 [](const TempDir& d) {
                                   MoveAside(d, "a");
                                   fs::create_directories(d / "tree/a/etc");
                                 },
                                 "a/etc/notes.txt"},
                      ListedCase{"SwappedForALinkToAFolderElsewhere", "a/",
                                 [](const TempDir& d) {
                                   MoveAside(d, "a");
                                   fs::create_directory_symlink(d / "outside", d / "tree/a");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"DeeperOneSwappedForALink", "a/etc/",
                                 [](const TempDir& d) {
                                   fs::rename(d / "tree/a/etc", d / "tree/etc-moved");
                                   fs::create_directory_symlink(d / "outside/etc",
                                                                d / "tree/a/etc");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"FolderAboveItSwappedForALink", "a/etc/",
                                 [](const TempDir& d) {
                                   MoveAside(d, "a");
                                   fs::create_directory_symlink(d / "outside", d / "tree/a");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"SwappedForALinkWithinTheTree", "b/",
                                 [](const TempDir& d) {
                                   fs::remove(d / "tree/b");
                                   // The link is relative, so it leads to "tree/a", itself a real
                                   // and listed folder. It is still refused: a link in a listed
                                   // folder's place counts as a replacement wherever it points.
                                   fs::create_directory_symlink("a", d / "tree/b");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"SwappedForARegularFile", "b/",
                                 [](const TempDir& d) {
                                   fs::remove(d / "tree/b");
                                   WriteFileBytes(d / "tree/b", "a file");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"FolderAboveItSwappedForARegularFile", "a/etc/",
                                 [](const TempDir& d) {
                                   MoveAside(d, "a");
                                   WriteFileBytes(d / "tree/a", "a file");
                                 },
                                 nullptr, platform::kErrorFolderReplaced},
                      ListedCase{"Deleted", "b/",
                                 [](const TempDir& d) { fs::remove(d / "tree/b"); }, nullptr,
                                 platform::kErrorNotFound}),
    tressel::test::CaseName());

TEST_F(CopyFileTest, AListedFolderIsOpenedBelowTheFolderAsTheUserNamedIt) {
  // The listing began at a text with a link of the user's in it: followed, as the
  // user's text is; below it, the listed folders.
  fs::create_directories(dir / "real/a");
  fs::create_directory_symlink(dir / "real", dir / "shortcut");
  WriteFileBytes(dir / "notes.txt", "notes");
  core::ListedFolders listed;
  // The starting text is resolved as the user wrote it, link included. Only the part below it,
  // here "a/", is opened step by step without following links.
  listed.Began(dir / "shortcut/");
  listed.Listed(dir / "shortcut/a/");
  core::CopyContext context(&listed);

  EXPECT_EQ(CopyFile(dir / "notes.txt", dir / "shortcut/a/notes.txt", indicator, context),
            CopyOutcome::kCopied);
  EXPECT_EQ(ReadFileBytes(dir / "real/a/notes.txt"), "notes");
}

TEST_F(CopyFileTest, AFolderTheUserGaveThroughALinkIsFollowed) {
  // Entries the listing never made (F7): their links are the user's to follow, also
  // below the folder the listing began at.
  fs::create_directories(dir / "tree/a");
  fs::create_directories(dir / "real/inner");
  fs::create_directory_symlink(dir / "real", dir / "shortcut");
  // This link lies below the starting folder but is not reported to the listing, which sets it
  // apart from the links refused in the table above. The second copy goes through it.
  fs::create_directory_symlink(dir / "real", dir / "tree/mine");
  WriteFileBytes(dir / "notes.txt", "notes");
  core::ListedFolders listed;
  listed.Began(dir / "tree/");
  listed.Listed(dir / "tree/a/");
  core::CopyContext context(&listed);

  EXPECT_EQ(CopyFile(dir / "notes.txt", dir / "shortcut/inner/notes.txt", indicator, context),
            CopyOutcome::kCopied);
  EXPECT_EQ(CopyFile(dir / "notes.txt", dir / "tree/mine/notes.txt", indicator, context),
            CopyOutcome::kCopied);
  EXPECT_EQ(ReadFileBytes(dir / "real/inner/notes.txt"), "notes");
  EXPECT_EQ(ReadFileBytes(dir / "real/notes.txt"), "notes");
}

#endif  // _WIN32

// --- Indicator scale for files of 2 GiB and more ------------------------------------

struct ScaleCase {
  std::int64_t total;
  std::int32_t maximum;
  std::int64_t done;
  std::int32_t position;
};

class ProgressScaleTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ProgressScaleTable, FitsThe32BitRangeAndEndsAtItsMaximum) {
  const ScaleCase& param = GetParam();
  const core::ProgressScale scale(param.total);
  EXPECT_EQ(scale.Maximum(), param.maximum);
  EXPECT_EQ(scale.PositionFor(param.done), param.position);
  // Whatever the scale, a finished copy must land exactly on the maximum; rounding in the division
  // may not leave the indicator short of its end.
  EXPECT_EQ(scale.PositionFor(param.total), scale.Maximum());
}

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Up to the largest 32-bit value the sizes are used unscaled. 2 GiB is one too many, so it is
// halved: the maximum is 1 GiB and 8194 bytes become 4097. 5 GiB halved would still be too large,
// so it is divided by 4: the maximum is 1.25 GiB, and 4 GiB done give 1 GiB. A total of 0 must
// give 0 and not fail.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressScaleTable,
    ::testing::Values(ScaleCase{0, 0, 0, 0}, ScaleCase{8195, 8195, 8194, 8194},
                      ScaleCase{kInt32Max, kInt32Max, 8194, 8194},
                      ScaleCase{2 * kGiB, kGiB, 8194, 4097},
                      ScaleCase{5 * kGiB, static_cast<std::int32_t>(5 * kGiB / 4), 4 * kGiB,
                                static_cast<std::int32_t>(kGiB)},
                      // A source that grew during the copy never passes the maximum.
                      ScaleCase{100, 100, 150, 100}));

}  // namespace
}  // namespace tressel
