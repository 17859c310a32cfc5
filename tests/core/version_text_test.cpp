/*
 * Checks how a version text is obtained from an executable file and which error comes out when
 * that fails. Probe programs built with known versions are read from outside and also run, so that
 * the library call and the program's report on itself can be compared. Damaged and foreign files
 * cover the failures, whose codes are exact on POSIX and only bounded on Windows. The ELF reader
 * is also fed 32-bit images built in memory, in both byte orders, which the probes do not supply.
 */
#include "core/startup/version_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/startup/os_error.h"
#include "platform/elf_version.h"
#include "platform/io_error.h"
#include "test_support.h"

namespace tressel {
namespace {

using core::OsError;
using platform::FileVersion;
using test::TempDir;

// One row of the table: a probe and the text expected for it, which leaves out the third and
// fourth parts of the version.
struct VersionCase {
  const char* probe;  // an executable built with a file version
  const char* text;
};

class FileVersionTextTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionTextTable, ReadsTheFirstTwoPartsFromTheFile) {
  EXPECT_EQ(core::FileVersionTextOf(GetParam().probe), GetParam().text);
}

// Runs a probe without arguments; it then reports on its own file.
std::pair<std::string, int> RunProgram(const std::string& program) {
  return test::RunForOutput(program);
}

// The probe exits with 0 only when it could read a version, so the code tells a version text from
// a failure message on the same stream.
TEST_P(FileVersionTextTable, TheRunningProgramReadsItsOwnFile) {
  const auto [output, code] = RunProgram(GetParam().probe);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, GetParam().text);
}

TEST_P(FileVersionTextTable, FollowsTheFileUnderAnotherName) {
  // The text comes from the file itself, not from its name or place.
  TempDir dir;
  const std::string copy = dir / "renamed";
  // copy_file carries the permission bits over, so the copy can be run as well as read.
  std::filesystem::copy_file(GetParam().probe, copy);
  EXPECT_EQ(core::FileVersionTextOf(copy), GetParam().text);
  EXPECT_EQ(RunProgram(copy).first, GetParam().text);
}

// The row with 65535 and 65534 uses the top of a 16-bit part, where a signed reading would turn
// negative. The last row takes its expected text from the build, so it follows the project's
// version.
INSTANTIATE_TEST_SUITE_P(
    Probes, FileVersionTextTable,
    ::testing::Values(VersionCase{TRESSEL_PROBE_1_3_0_0, "1.3"},
                      VersionCase{TRESSEL_PROBE_2_10_5_7, "2.10"},
                      VersionCase{TRESSEL_PROBE_65535_65534_1_2, "65535.65534"},
                      VersionCase{TRESSEL_PROBE_PROJECT, TRESSEL_PROJECT_VERSION_TEXT}));

// The error code of the OsError (or, from the version reader, the IoError) that
// `body` throws, or -1 when it throws none.
template <class F>
int OsErrorCodeOf(F&& body) {
  // Any other exception passes through and fails the test that called.
  try {
    body();
  } catch (const OsError& error) {
    return error.code();
  } catch (const platform::IoError& error) {
    return error.code();
  }
  return -1;
}

TEST(FileVersionText, MessageOfASystemErrorNamesCodeAndSystemText) {
#ifdef _WIN32
  // The system's message table, not the C library's errno texts.
  EXPECT_EQ(core::OsErrorMessage(ERROR_FILE_NOT_FOUND),
            "System Error.  Code: 2.\r\n" + platform::SystemErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_THAT(platform::SystemErrorText(ERROR_FILE_NOT_FOUND),
              ::testing::AllOf(::testing::HasSubstr("ile not found"),
                               ::testing::Not(::testing::EndsWith("."))));
  // Code 5 is EIO to the C library, so "Input/output" in the text would mean that the wrong table
  // was asked. The two fragments leave the words between them open.
  EXPECT_THAT(platform::SystemErrorText(ERROR_ACCESS_DENIED),
              ::testing::AllOf(::testing::HasSubstr("ccess"), ::testing::HasSubstr("denied"),
                               ::testing::Not(::testing::HasSubstr("Input/output"))));
  // The system's message texts end in a line break, which has to be taken off.
  EXPECT_THAT(platform::SystemErrorText(platform::kErrorNoVersionData),
              ::testing::Not(::testing::HasSubstr("\n")));
#else
  // The numbers in these texts are Linux's values of the errno names.
  EXPECT_EQ(core::OsErrorMessage(ENOENT), "System Error.  Code: 2.\r\nNo such file or directory");
  EXPECT_EQ(core::OsErrorMessage(ENODATA), "System Error.  Code: 61.\r\nNo data available");
  EXPECT_STREQ(OsError(ENOEXEC).what(), "System Error.  Code: 8.\r\nExec format error");
#endif
  // Code 0 stands for no error, so the message carries neither a number nor a system text.
  EXPECT_EQ(core::OsErrorMessage(0), "A call to an OS function failed");
}

TEST(FileVersionText, AMissingFileRaisesTheSystemError) {
  TempDir dir;
  try {
    core::FileVersionTextOf(dir / "absent");
    // FAIL returns from the test, so a call that throws nothing cannot pass unnoticed.
    FAIL() << "no failure raised";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code(), platform::kErrorNotFound);
    EXPECT_EQ(error.what(), core::OsErrorMessage(platform::kErrorNotFound));
  }
}

// The code that reading the version of `path` fails with: on POSIX the ELF reader's
// own; on Windows the system's, which differs between Windows and Wine.
int ExpectedCode(int posix_code) {
#ifdef _WIN32
  static_cast<void>(posix_code);
  // A marker that ExpectFailureCode knows; -1 is already taken by OsErrorCodeOf for a call that
  // threw nothing.
  return -2;  // any code of the system's
#else
  return posix_code;
#endif
}

// Checks that `code` is `expected`, or on Windows a code of the system's own: not
// 0 and not one the program uses for its own failures.
void ExpectFailureCode(int code, int expected) {
  if (expected == -2) {
    // Also refuses the -1 of a call that threw nothing.
    EXPECT_GT(code, 0);
    EXPECT_NE(code, platform::kErrorShortWrite);
    EXPECT_NE(code, platform::kErrorNotRegularFile);
    EXPECT_NE(code, platform::kErrorFolderReplaced);
  } else {
    EXPECT_EQ(code, expected);
  }
}

TEST(FileVersionText, AnExecutableWithoutVersionDataRaisesNoData) {
  // The code caught here also builds the output expected of the probe below, so both ways of
  // reading must fail alike, even on Windows, where the code itself is not fixed.
  const int code = OsErrorCodeOf([] { core::FileVersionTextOf(TRESSEL_PROBE_NONE); });
  ExpectFailureCode(code, ExpectedCode(platform::kErrorNoVersionData));
  const auto [output, exit_code] = RunProgram(TRESSEL_PROBE_NONE);
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(output, core::OsErrorMessage(code));
}

TEST(FileVersionText, AFileThatIsNoExecutableRaisesExecFormatError) {
  TempDir dir;
  // The text holds a plausible version, so a reader that merely searched for one would be caught;
  // the empty file has not even a first byte to check.
  test::WriteFileBytes(dir / "text", "Tressel 1.3.0.0, not an executable at all\n");
  test::WriteFileBytes(dir / "empty", "");
  ExpectFailureCode(OsErrorCodeOf([&] { core::FileVersionTextOf(dir / "text"); }),
                    ExpectedCode(platform::kErrorNotExecutable));
  ExpectFailureCode(OsErrorCodeOf([&] { core::FileVersionTextOf(dir / "empty"); }),
                    ExpectedCode(platform::kErrorNotExecutable));
#ifndef _WIN32
  // A folder is told apart from a file of the wrong format.
  EXPECT_EQ(OsErrorCodeOf([&] { core::FileVersionTextOf(dir.text()); }), EISDIR);
#endif
}

TEST(FileVersionText, ACutOffExecutableFailsWithoutReadingPastItsEnd) {
  TempDir dir;
  const std::string whole = test::ReadFileBytes(TRESSEL_PROBE_2_10_5_7);
  // An ELF file header takes 52 bytes in a 32-bit file and 64 in a 64-bit one. So 20 bytes end
  // inside the header, 64 leave a 64-bit header with nothing behind it, and 4096 cut further on.
  for (const std::size_t size : {std::size_t{20}, std::size_t{64}, std::size_t{4096}}) {
    test::WriteFileBytes(dir / "cut", whole.substr(0, size));
    ExpectFailureCode(OsErrorCodeOf([&] { core::FileVersionTextOf(dir / "cut"); }),
                      ExpectedCode(platform::kErrorNotExecutable));
  }
}

// Builds a 32-bit ELF image (in either byte order) with one note section.
std::vector<std::byte> ElfImage32(bool big_endian, const std::vector<std::byte>& notes) {
  // The notes start at byte 92, straight after the two headers. Fields that are not put below stay
  // zero, since the vector starts out zeroed.
  constexpr std::size_t kNotesAt = 52 + 40;  // after the file header and one section header
  std::vector<std::byte> image(kNotesAt + notes.size());
  // Writes the low `width` bytes of `value` at `at`. For 40 in two bytes that is 28 00 in
  // hexadecimal, or 00 28 when big-endian.
  auto put = [&](std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = big_endian ? 8 * (width - 1 - i) : 8 * i;
      image[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> shift);
    }
  };
  // The byte order announced here must agree with the one `put` uses, because a reader decodes the
  // other fields by it.
  const unsigned char ident[] = {
      0x7F, 'E', 'L', 'F', 1, static_cast<unsigned char>(big_endian ? 2 : 1), 1};
  std::memcpy(image.data(), ident, sizeof ident);
  put(32, 52, 4);                                             // e_shoff
  put(46, 40, 2);                                             // e_shentsize
  put(48, 1, 2);                                              // e_shnum
  put(52 + 4, 7, 4);                                          // sh_type: note
  put(52 + 16, kNotesAt, 4);                                  // sh_offset
  // The size follows the bytes given, even when a test has cut them short;
  // ANoteRunningPastItsSectionIsDamage relies on that.
  put(52 + 20, static_cast<std::uint32_t>(notes.size()), 4);  // sh_size
  std::copy(notes.begin(), notes.end(), image.begin() + kNotesAt);
  return image;
}

// Builds one ELF note: the sizes of owner and words, the type, the owner's name, then the words.
// "Tressel" with two words takes 12 + 8 + 8 = 28 bytes.
std::vector<std::byte> Note(bool big_endian, std::string owner, std::uint32_t type,
                            std::vector<std::uint32_t> words) {
  std::vector<std::byte> note;
  auto word = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_endian ? 8 * (3 - i) : 8 * i;
      note.push_back(static_cast<std::byte>(value >> shift));
    }
  };
  // The size counts the terminating null but not the padding added below.
  word(static_cast<std::uint32_t>(owner.size() + 1));
  word(static_cast<std::uint32_t>(words.size() * 4));
  word(type);
  owner.push_back('\0');
  // The words must start at a multiple of four. "GNU" and "Tressel" fill 4 and 8 bytes with their
  // null, so longer or shorter owners are what would need padding.
  while (owner.size() % 4 != 0) {
    owner.push_back('\0');
  }
  for (char c : owner) {
    note.push_back(static_cast<std::byte>(c));
  }
  for (auto w : words) {
    word(w);
  }
  return note;
}

// Lets the ELF reader work on an image in memory through the callback it would use for a file.
FileVersion ReadImage(const std::vector<std::byte>& image) {
  return platform::ReadElfVersion(image.size(), [&](std::uint64_t offset,
                                                    std::span<std::byte> buffer) {
    // A read across the end comes back short, as from a file. The offset must not exceed the
    // image's size, since the subtraction is unsigned.
    const std::size_t n = std::min(buffer.size(), image.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer.data(), image.data() + offset, n);
    return n;
  });
}

// The parameter is true for big-endian images.
class ElfByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(ElfByteOrder, FindsOurNoteAmongOthersInA32BitFile) {
  const bool big = GetParam();
  std::vector<std::byte> notes = Note(big, "GNU", 1, {7, 8, 9, 10});
  // The first note shares our type but not our owner, this one our owner but not our type. A
  // reader that checked one of the two would stop early, here with version 9.9.
  const auto wrong_type = Note(big, "Tressel", 2, {0x00090009, 0});
  const auto ours = Note(big, "Tressel", 1, {0x0002000A, 0x00050007});
  notes.insert(notes.end(), wrong_type.begin(), wrong_type.end());
  notes.insert(notes.end(), ours.begin(), ours.end());
  const FileVersion version = ReadImage(ElfImage32(big, notes));
  // 0x0002000A holds 2 in its upper half and 10 in its lower, hence "2.10"; the 5 and 7 of the
  // second word do not show in the text.
  EXPECT_EQ(version, (FileVersion{0x0002000A, 0x00050007}));
  EXPECT_EQ(core::VersionText(version), "2.10");
}

TEST_P(ElfByteOrder, ANoteRunningPastItsSectionIsDamage) {
  const bool big = GetParam();
  auto notes = Note(big, "Tressel", 1, {0x00010003, 0});
  // Leaves 24 of 28 bytes. The section still fits the file, but the note announces 8 bytes of
  // words where 4 remain.
  notes.resize(notes.size() - 4);
  EXPECT_EQ(OsErrorCodeOf([&] { ReadImage(ElfImage32(big, notes)); }),
            platform::kErrorNotExecutable);
}

TEST_P(ElfByteOrder, ASectionPastTheEndOfTheFileIsDamage) {
  const bool big = GetParam();
  auto image = ElfImage32(big, Note(big, "Tressel", 1, {0x00010003, 0}));
  // The image shrinks from 120 bytes to 112, while its section header still claims 28 bytes from
  // byte 92 on.
  image.resize(image.size() - 8);
  EXPECT_EQ(OsErrorCodeOf([&] { ReadImage(image); }), platform::kErrorNotExecutable);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ElfByteOrder, ::testing::Bool());

}  // namespace
}  // namespace tressel
