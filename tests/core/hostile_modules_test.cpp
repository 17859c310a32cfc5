// Module files that would hurt the start: what stands under the module's name beside
// the executable (a FIFO, a folder, a device, a file of megabytes), label boxes at the
// int limits, and links where the first start creates the module.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup/language_module.h"
#include "core/startup/module_file.h"
#include "test_support.h"

namespace tressel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

#ifdef _WIN32
// A plain constant beside the #ifdef lets tests skip at run time: the rows that need POSIX are
// still compiled on Windows and show up there as skipped.
constexpr bool kPosixHere = false;
#else
constexpr bool kPosixHere = true;
#endif

// The module as the program carries it.
std::string CarriedModule() {
  return test::ReadFileBytes(TRESSEL_MODULE_SOURCE);
}

void MakeFifo(const std::string& path) {
#ifdef _WIN32
  (void)path;
  throw std::logic_error("no FIFOs on Windows");
#else
  if (::mkfifo(path.c_str(), 0666) != 0) {
    throw std::runtime_error("cannot make a FIFO at " + path);
  }
#endif
}

// --- label boxes --------------------------------------------------------------------

struct BoxCase {
  const char* what;
  // A vector rather than four fields, so that a row can hold three, five or no numbers; doubles,
  // so that it can hold a fraction or a value beyond any int.
  std::vector<double> numbers;  // left, top, width, height
  bool fits;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.what;
}

class ModuleBoxTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ModuleBoxTable, TakesOnlyWholeNumbersWithinReachOfTheWindow) {
  EXPECT_EQ(core::IsModuleBox(GetParam().numbers), GetParam().fits) << GetParam().what;
}

// A double holds every 32-bit int exactly, so these limits are not rounded, and kReach + 1 in the
// table is a different number from kReach.
constexpr double kMax = INT_MAX;
constexpr double kMin = INT_MIN;
constexpr double kReach = core::kModuleBoxReach;

// The rejected rows with four numbers spoil one number of the good box {432, 528, 8, 13}, so a
// failure points at one rule. Left and top may run from -kReach to kReach, width and height from 0
// to kReach, each judged alone: a box at kReach with width kReach fits although its right edge
// lies at twice the reach. 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits, and
// converting 1e300 to int is undefined, so the range must be checked while the number is still a
// double.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ModuleBoxTable,
    ::testing::Values(BoxCase{"the carried module's first box", {432, 528, 8, 13}, true},
                      BoxCase{"nothing at the corner", {0, 0, 0, 0}, true},
                      BoxCase{
                          "the far corner of the reach", {kReach, kReach, kReach, kReach}, true},
                      BoxCase{"the near corner of the reach", {-kReach, -kReach, 0, 0}, true},
                      BoxCase{"left at the int maximum", {kMax, 528, 8, 13}, false},
                      BoxCase{"left at the int minimum", {kMin, 528, 8, 13}, false},
                      BoxCase{"top at the int maximum", {432, kMax, 8, 13}, false},
                      BoxCase{"top at the int minimum", {432, kMin, 8, 13}, false},
                      BoxCase{"width at the int maximum", {432, 528, kMax, 13}, false},
                      BoxCase{"width at the int minimum", {432, 528, kMin, 13}, false},
                      BoxCase{"height at the int maximum", {432, 528, 8, kMax}, false},
                      BoxCase{"height at the int minimum", {432, 528, 8, kMin}, false},
                      BoxCase{"left just beyond the reach", {kReach + 1, 528, 8, 13}, false},
                      BoxCase{"left just below the reach", {-kReach - 1, 528, 8, 13}, false},
                      BoxCase{"top just beyond the reach", {432, kReach + 1, 8, 13}, false},
                      BoxCase{"top just below the reach", {432, -kReach - 1, 8, 13}, false},
                      BoxCase{"width just beyond the reach", {432, 528, kReach + 1, 13}, false},
                      BoxCase{"height just beyond the reach", {432, 528, 8, kReach + 1}, false},
                      BoxCase{"a negative width", {432, 528, -1, 13}, false},
                      BoxCase{"a negative height", {432, 528, 8, -1}, false},
                      BoxCase{"left beyond any int", {4294967296.0, 528, 8, 13}, false},
                      BoxCase{"left far beyond any int", {1e300, 528, 8, 13}, false},
                      BoxCase{"a fraction", {432.5, 528, 8, 13}, false},
                      BoxCase{"three numbers", {432, 528, 8}, false},
                      BoxCase{"five numbers", {432, 528, 8, 13, 1}, false},
                      BoxCase{"no numbers", {}, false}));

// --- the module beside the executable -----------------------------------------------

struct BesideCase {
  const char* what;
  // Makes the entry at the path it is given; returns what loading it must give:
  // nullopt for a module that cannot be loaded.
  std::function<std::optional<std::string>(const TempDir&, const std::string&)> make;
  bool posix_only = false;
};

void PrintTo(const BesideCase& c, std::ostream* os) {
  *os << c.what;
}

class ModuleBesideTheExecutable : public ::testing::TestWithParam<BesideCase> {};

TEST_P(ModuleBesideTheExecutable, EndsTheSearchAndLoadsOnlyARegularFileOfAModulesSize) {
  // Has to come before make runs: MakeFifo throws on Windows, which would turn the skip into a
  // failure.
  if (GetParam().posix_only && !kPosixHere) {
    GTEST_SKIP() << "Wine makes no symbolic links, FIFOs or devices";
  }
  TempDir dir;
  const std::string module = dir / "Tressel.ENU";
  const std::optional<std::string> expected = GetParam().make(dir, module);
  // Whatever stands under the wanted name is the module of this run, loaded or not:
  // a later candidate is not tried instead.
  test::WriteFileBytes(dir / "Tressel.EN", CarriedModule());
  const core::LanguagePreferences american_english{std::nullopt, {"en-US"}, "en-US"};
  // Expected even for a folder, a FIFO and a dangling link: the search settles the name only, and
  // ReadModuleFile judges what stands behind it. The good module at Tressel.EN would show a search
  // that went on.
  EXPECT_EQ(core::FindLanguageModule(dir / "Tressel", american_english), module);

  // Returns at once: a FIFO without a writer would hold a blocking open for good.
  const std::optional<std::string> loaded = core::ReadModuleFile(module);
  // Fatal, since the lines below dereference loaded when expected holds a value.
  ASSERT_EQ(loaded.has_value(), expected.has_value()) << GetParam().what;
  if (expected) {
    EXPECT_EQ(loaded->size(), expected->size());
    EXPECT_TRUE(*loaded == *expected) << GetParam().what;  // megabytes: no printing
  }
}

// Returns the bytes it wrote, so a row states its content once for both the file and the
// expectation. Rows with too large a file drop the result and return nullopt.
std::optional<std::string> Written(const std::string& path, std::string bytes) {
  test::WriteFileBytes(path, bytes);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ModuleBesideTheExecutable,
    ::testing::Values(
        BesideCase{
            "the module as carried",
            [](const TempDir&, const std::string& at) { return Written(at, CarriedModule()); }},
        BesideCase{"a file of the largest size",
                   [](const TempDir&, const std::string& at) {
                     // The limit itself still loads, and the next row with one more byte does not.
                     // The content is a test pattern, so what is checked here is the size, not
                     // whether the bytes make a module.
                     return Written(at, test::PatternBytes(core::kLargestModuleFile, 5));
                   }},
        BesideCase{"a file one byte over the largest size",
                   [](const TempDir&, const std::string& at) -> std::optional<std::string> {
                     Written(at, test::PatternBytes(core::kLargestModuleFile + 1, 5));
                     return std::nullopt;
                   }},
        BesideCase{"fifteen mebibytes",
                   [](const TempDir&, const std::string& at) -> std::optional<std::string> {
                     Written(at, std::string(15 << 20, ' '));
                     return std::nullopt;
                   }},
        BesideCase{"a folder",
                   [](const TempDir&, const std::string& at) -> std::optional<std::string> {
                     fs::create_directory(test::PathOf(at));
                     return std::nullopt;
                   }},
        BesideCase{"a link to the module, as a package may place it",
                   [](const TempDir& d, const std::string& at) {
                     // The link's target is written first and its bytes are the expected result:
                     // for loading, a link to a regular file is followed. The creation tests below
                     // want the opposite, a refusal of links.
                     const auto bytes = Written(d / "module.json", CarriedModule());
                     fs::create_symlink(test::PathOf(d / "module.json"), test::PathOf(at));
                     return bytes;
                   },
                   true},
        BesideCase{"a FIFO without a writer",
                   [](const TempDir&, const std::string& at) -> std::optional<std::string> {
                     MakeFifo(at);
                     return std::nullopt;
                   },
                   true},
        BesideCase{"a link to a FIFO",
                   [](const TempDir& d, const std::string& at) -> std::optional<std::string> {
                     // The kind that counts is the target's: the name itself is a link here as in
                     // the accepted row above, and only what it leads to differs.
                     MakeFifo(d / "fifo");
                     fs::create_symlink(test::PathOf(d / "fifo"), test::PathOf(at));
                     return std::nullopt;
                   },
                   true},
        BesideCase{"a link to an endless device",
                   [](const TempDir&, const std::string& at) -> std::optional<std::string> {
                     // Reading /dev/zero never reaches an end, so a loader that read until end of
                     // file would not return.
                     fs::create_symlink("/dev/zero", test::PathOf(at));
                     return std::nullopt;
                   },
                   true},
        BesideCase{"a dangling link",
                   [](const TempDir& d, const std::string& at) -> std::optional<std::string> {
                     fs::create_symlink(test::PathOf(d / "gone"), test::PathOf(at));
                     return std::nullopt;
                   },
                   true}));

// --- where the first start creates the module ---------------------------------------

// Everything under `root`, links unfollowed: each entry's kind, and a file's content or
// a link's target.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // By default this iterator does not descend through links to folders, so a link that leads
  // elsewhere adds nothing from there.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    // Asked first because is_directory and is_regular_file follow links: a link to a folder would
    // otherwise be noted as a folder.
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "folder";
    } else if (entry.is_regular_file()) {
      tree[name] = "file: " + test::ReadFileBytes(test::Utf8(entry.path()));
    } else {
      // FIFOs end up here unread; opening one without a writer would block the test.
      tree[name] = "something else";
    }
  }
  return tree;
}

struct CreationCase {
  const char* what;
  std::function<void(const TempDir&, const std::string&)> make;  // at the module's path
  bool present;                                                  // what the first start's test says
  const char* reason;  // why the module cannot be created there
};

void PrintTo(const CreationCase& c, std::ostream* os) {
  *os << c.what;
}

// Saves and restores the working directory, which belongs to the whole process: each test moves
// into a folder of its own dir_.
class ModuleCreatedWhereSomethingStands : public ::testing::TestWithParam<CreationCase> {
 protected:
  ModuleCreatedWhereSomethingStands() : previous_(fs::current_path()) {}
  // The destructor's body runs before the members are destroyed, so the process has left the
  // folder before dir_ goes away.
  ~ModuleCreatedWhereSomethingStands() override { fs::current_path(previous_); }

  TempDir dir_;
  fs::path previous_;
};

TEST_P(ModuleCreatedWhereSomethingStands, FailsWithTheReasonAndTouchesNothing) {
  if (!kPosixHere) {
    GTEST_SKIP() << "Wine makes no symbolic links or FIFOs";
  }
  fs::create_directory(dir_.path() / "here");
  // Targets of the links live here, inside dir_, so that TreeOf also sees what a write through a
  // link would leave.
  fs::create_directory(dir_.path() / "elsewhere");
  // ModuleFilePresent and WriteModuleFile take no path; the expected message below names the file
  // in this folder.
  fs::current_path(dir_.path() / "here");
  const std::string module = dir_ / "here/Tressel.ENU";
  GetParam().make(dir_, module);
  const auto before = TreeOf(dir_.path());

  // True for a link to a file and for a FIFO, false for a folder, a link to one and dangling
  // links. Neither answer lets WriteModuleFile succeed, so it has to refuse by itself.
  EXPECT_EQ(core::ModuleFilePresent(), GetParam().present);
  const std::string bytes = "module";
  // Stays empty if nothing is thrown, which then fails the comparison below; an exception of
  // another type leaves the test as a failure.
  std::string failure;
  try {
    core::WriteModuleFile(std::as_bytes(std::span(bytes.data(), bytes.size())));
  } catch (const core::ModuleFailure& error) {
    failure = error.what();
  }
  EXPECT_EQ(failure, "Cannot create file \"" + module + "\". " + GetParam().reason);
  EXPECT_EQ(TreeOf(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ModuleCreatedWhereSomethingStands,
    ::testing::Values(
        CreationCase{"a dangling link",
                     [](const TempDir& d, const std::string& at) {
                       // elsewhere/ exists and made does not, so an open that followed the link
                       // and created its target would succeed and leave a file there.
                       fs::create_symlink(test::PathOf(d / "elsewhere/made"), test::PathOf(at));
                     },
                     false, "Is a symbolic link"},
        CreationCase{"a link to a folder",
                     [](const TempDir& d, const std::string& at) {
                       fs::create_directory_symlink(test::PathOf(d / "elsewhere"),
                                                    test::PathOf(at));
                     },
                     false, "Is a symbolic link"},
        CreationCase{"a link to a file",
                     [](const TempDir& d, const std::string& at) {
                       test::WriteFileBytes(d / "elsewhere/file", "kept");
                       fs::create_symlink(test::PathOf(d / "elsewhere/file"), test::PathOf(at));
                     },
                     true, "Is a symbolic link"},
        CreationCase{"a relative link out of the folder",
                     [](const TempDir&, const std::string& at) {
                       fs::create_symlink("../elsewhere/made", test::PathOf(at));
                     },
                     false, "Is a symbolic link"},
        CreationCase{
            "a folder",
            [](const TempDir&, const std::string& at) { fs::create_directory(test::PathOf(at)); },
            false, "Is a directory"},
        CreationCase{"a FIFO", [](const TempDir&, const std::string& at) { MakeFifo(at); }, true,
                     "Not a regular file"}));

}  // namespace
}  // namespace tressel
