#include "support/case_name.h"
#include "core/copy/copy_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/copy/progress_scale.h"
#include "platform/io_error.h"
#include "platform/path_text.h"
#include "test_support.h"

namespace tressel {
namespace {

using core::CopyFile;
using core::CopyOutcome;
using test::Exists;
using test::PatternBytes;
using test::ReadFileBytes;
using test::RecordingIndicator;
using test::TempDir;
using test::WriteFileBytes;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

// The error code of the IoError that `copy` throws, or -1 when it throws none.
template <class F>
int ErrorCodeOf(F&& copy) {
  try {
    copy();
  } catch (const platform::IoError& error) {
    return error.code();
  }
  return -1;
}

class CopyFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<std::string> log;
  RecordingIndicator indicator{log};
};

// --- Block boundaries ---------------------------------------------------------

struct BlockCase {
  std::size_t size;
  std::vector<std::int32_t> positions;  // after "pos 0"
};

class CopyFileBlocks : public CopyFileTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(CopyFileBlocks, CopiesWholeBlocksAndAdvancesTheIndicatorOncePerBlock) {
  const BlockCase& param = GetParam();
  const std::string source = dir / "source.bin";
  const std::string destination = dir / "destination.bin";
  WriteFileBytes(source, PatternBytes(param.size));

  const std::uint64_t calibration = test::ReadCallsSoFar();
  const std::uint64_t overhead = test::ReadCallsSoFar() - calibration;
  const std::uint64_t before = test::ReadCallsSoFar();
  EXPECT_EQ(CopyFile(source, destination, indicator), CopyOutcome::kCopied);
  const std::uint64_t reads = test::ReadCallsSoFar() - before - overhead;

  EXPECT_EQ(ReadFileBytes(destination), PatternBytes(param.size));
  std::vector<std::string> expected = {"min 0", "max " + std::to_string(param.size), "pos 0"};
  for (const std::int32_t position : param.positions) {
    expected.push_back("pos " + std::to_string(position));
  }
  EXPECT_THAT(log, ElementsAreArray(expected));
  EXPECT_EQ(reads, param.positions.size()) << "one read per block, none past the size";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyFileBlocks,
    ::testing::Values(BlockCase{0, {}}, BlockCase{1, {1}}, BlockCase{8193, {8193}},
                      BlockCase{8194, {8194}}, BlockCase{8195, {8194, 8195}},
                      BlockCase{16388, {8194, 16388}}, BlockCase{16389, {8194, 16388, 16389}}),
    [](const auto& param_info) { return "Bytes" + std::to_string(param_info.param.size); });

TEST_F(CopyFileTest, ALongerExistingDestinationEndsWithTheSourceLengthAndContent) {
  WriteFileBytes(dir / "source", PatternBytes(10000, 1));
  WriteFileBytes(dir / "destination", PatternBytes(50000, 2));
  CopyFile(dir / "source", dir / "destination", indicator);
  EXPECT_EQ(ReadFileBytes(dir / "destination"), PatternBytes(10000, 1));
}

TEST_F(CopyFileTest, EachCopyStartsItsIndicatorAtZeroAndEndsAtItsOwnSize) {
  WriteFileBytes(dir / "big", PatternBytes(9000));
  WriteFileBytes(dir / "small", PatternBytes(10));
  CopyFile(dir / "big", dir / "big-copy", indicator);
  log.clear();
  CopyFile(dir / "small", dir / "small-copy", indicator);
  EXPECT_THAT(log, ElementsAre("min 0", "max 10", "pos 0", "pos 10"));
}

// --- Failures -------------------------------------------------------------------

TEST_F(CopyFileTest, AMissingSourceFailsWithoutCreatingTheDestination) {
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "missing", dir / "destination", indicator); }),
            ENOENT);
  EXPECT_FALSE(Exists(dir / "destination"));
  EXPECT_TRUE(log.empty());
}

TEST_F(CopyFileTest, AReadOnlySourceFailsAtTheOpenWithoutCreatingTheDestination) {
  WriteFileBytes(dir / "source", "content");
  fs::permissions(dir / "source",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::all);  // the child may create files here
  const int code = test::RunInChild(
      [&] { return ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }); },
      /*drop_privileges=*/true);
  EXPECT_EQ(code, EACCES);
  EXPECT_FALSE(Exists(dir / "copy"));
}

TEST_F(CopyFileTest, ADestinationThatCannotBeWrittenFailsAndKeepsItsContent) {
  WriteFileBytes(dir / "source", "new content");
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
  EXPECT_EQ(ReadFileBytes(dir / "destination"), "old content");
}

TEST_F(CopyFileTest, AFolderWhereTheDestinationFileShouldBeFailsAndStaysAFolder) {
  WriteFileBytes(dir / "source", "content");
  fs::create_directory(dir / "destination");
  WriteFileBytes(dir / "destination/inside", "kept");
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "destination", indicator); }), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir / "destination"));
  EXPECT_EQ(ReadFileBytes(dir / "destination/inside"), "kept");
}

TEST_F(CopyFileTest, AMissingDestinationFolderFailsAndIsNotCreated) {
  WriteFileBytes(dir / "source", "content");
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "no/such/file", indicator); }),
            ENOENT);
  EXPECT_FALSE(Exists(dir / "no"));
}

// --- Path length ----------------------------------------------------------------

// A path of exactly `units` UTF-16 code units below `base`, made of folders of 100
// letters (a folder name may hold at most 255 bytes); `letter` counts as one unit.
std::string PathOfUnits(const std::string& base, std::size_t units, const std::string& letter) {
  std::string path = base;
  while (platform::Utf16Length(path) + 1 + 100 < units) {
    path += "/";
    for (int i = 0; i < 100; ++i) {
      path += letter;
    }
  }
  path += "/";
  while (platform::Utf16Length(path) < units) {
    path += letter;
  }
  return path;
}

struct LengthCase {
  const char* name;
  std::size_t source_units;
  std::size_t destination_units;
  int expected_code;  // -1: copied
  bool destination_created;
};

class CopyFilePathLength : public CopyFileTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CopyFilePathLength, PathsLongerThan259UnitsFailWithCode3BeforeTheyAreOpened) {
  const LengthCase& param = GetParam();
  // Persian letters: two bytes each in UTF-8, one unit each in UTF-16.
  const std::string source = PathOfUnits(dir / "s", param.source_units, "پ");
  const std::string destination = PathOfUnits(dir / "d", param.destination_units, "ب");
  fs::create_directories(fs::path(source).parent_path());
  fs::create_directories(fs::path(destination).parent_path());
  WriteFileBytes(source, "content");
  ASSERT_EQ(platform::Utf16Length(source), param.source_units);
  ASSERT_EQ(platform::Utf16Length(destination), param.destination_units);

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

// --- The same file ----------------------------------------------------------------

struct SameFileCase {
  const char* name;
  const char* destination;  // relative to the test folder; "link" is a hard link
};

class CopyFileSameFile : public CopyFileTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(CopyFileSameFile, IsSkippedAndLeavesTheSourceUnchanged) {
  fs::create_directory(dir / "folder");
  WriteFileBytes(dir / "folder/file", PatternBytes(20000));
  fs::create_hard_link(dir / "folder/file", dir / "link");
  EXPECT_EQ(CopyFile(dir / "folder/file", dir / GetParam().destination, indicator),
            CopyOutcome::kSkippedSameFile);
  EXPECT_EQ(ReadFileBytes(dir / "folder/file"), PatternBytes(20000));
  EXPECT_THAT(log, ElementsAre("min 0", "max 20000", "pos 0", "pos 20000"));
}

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
  const int code = test::RunInChild(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          return 200;
        }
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

TEST_F(CopyFileTest, AFullDeviceFailsAndTheDeviceIsNotRemoved) {
  WriteFileBytes(dir / "source", PatternBytes(5000));
  const int descriptors = test::OpenDescriptorCount();
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", "/dev/full", indicator); }), ENOSPC);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
  struct stat info {};
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(CopyFileTest, ASourceTruncatedDuringTheCopyFailsAndRemovesTheCopy) {
  WriteFileBytes(dir / "source", PatternBytes(30000));
  indicator.after_position = [&] {
    if (indicator.position == 8194) {
      fs::resize_file(dir / "source", 0);
    }
  };
  EXPECT_EQ(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }),
            platform::kErrorEndedEarly);
  EXPECT_FALSE(Exists(dir / "copy"));
  EXPECT_THAT(log, ElementsAre("min 0", "max 30000", "pos 0", "pos 8194"));
}

TEST_F(CopyFileTest, AFailedCopyOverAnExistingFileRemovesTheEmptiedFile) {
  WriteFileBytes(dir / "source", PatternBytes(30000));
  WriteFileBytes(dir / "copy", "an older copy");
  indicator.after_position = [&] {
    if (indicator.position == 8194) {
      fs::resize_file(dir / "source", 100);
    }
  };
  EXPECT_NE(ErrorCodeOf([&] { CopyFile(dir / "source", dir / "copy", indicator); }), -1);
  EXPECT_FALSE(Exists(dir / "copy"));
}

TEST_F(CopyFileTest, ASourceThatGrowsDuringTheCopyYieldsWhatTheLastWholeBlockReadFinds) {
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
  EXPECT_EQ(scale.PositionFor(param.total), scale.Maximum());
}

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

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
