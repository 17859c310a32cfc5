// tressel-copy with many folders filled at once says and does exactly what it does
// with one: the same output byte for byte, the same exit code, the same tree.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process_run.h"
#include "support/case_name.h"
#include "test_files.h"

namespace tressel::test {
namespace {

namespace fs = std::filesystem;

// A tree of 120 folders in three levels, with everything a run reports on the way:
// names that are shown escaped, copies that fail in the middle of the run (a folder
// and a link under a FILE's name), old files that --no-clobber keeps, a FILE's own
// folder (the copy onto itself is skipped), and folders that --exclude leaves out.
void MakeTree(const fs::path& base) {
  fs::remove_all(base);
  const fs::path tree = base / "tree";
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 2; ++k) {
        fs::create_directories(tree / ("f" + std::to_string(i)) / ("g" + std::to_string(j)) /
                               ("h" + std::to_string(k)));
      }
    }
  }
  for (const char* odd : {"new\nline", "tab\there", "bad\xFF", "\x1b[2Jescape"}) {
    fs::create_directories(tree / "f3" / odd);
  }
  fs::create_directories(tree / "cache" / "deep");
  fs::create_directories(tree / "f2" / "g1" / "one.txt");  // a folder: that copy fails
  fs::create_symlink("/etc/passwd", tree / "f5" / "g3" / "two.bin");
  Write(tree / "f6" / "g0" / "one.txt", "an old file, longer than the new one");
  Write(tree / "f1" / "two.bin", "old");

  fs::create_directories(base / "src");
  Write(base / "src" / "one.txt", "one");
  std::string bytes(100'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7 + 3);
  }
  Write(base / "src" / "two.bin", bytes);
  // The first FILE lives in the tree itself: its copy into its own folder is skipped.
  Write(tree / "f7" / "g2" / "three.txt", "three");
}

struct JobsCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const JobsCase& c, std::ostream* os) {
  *os << c.name;
}

class Jobs : public ::testing::TestWithParam<JobsCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tressel-jobs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override { fs::remove_all(base_); }

  // Everything one run at `jobs` gives, on a tree made afresh at the same place.
  struct Outcome {
    ProcessResult result;
    std::vector<std::string> tree;
  };
  Outcome RunAt(const std::string& jobs) {
    MakeTree(base_);
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.begin(), {"-j", jobs, "--no-sync"});
    arguments.push_back((base_ / "tree").string());
    arguments.push_back((base_ / "tree" / "f7" / "g2" / "three.txt").string());
    arguments.push_back((base_ / "src" / "one.txt").string());
    arguments.push_back((base_ / "src" / "two.bin").string());
    Outcome outcome{RunProcess(kTresselCopy, arguments, {.timeout_seconds = 120}), {}};
    outcome.tree = FilesAndContentBelow(base_ / "tree");
    return outcome;
  }

  fs::path base_;
};

TEST_P(Jobs, ManyInFlightGiveTheOutputAndTheTreeOfOne) {
  const Outcome one = RunAt("1");
  ASSERT_FALSE(one.result.timed_out);
  // Every row reports something: a run of nothing would pass as well.
  EXPECT_NE(one.result.out + one.result.err, "");

  for (const char* jobs : {"2", "16", "64"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const Outcome many = RunAt(jobs);
    ASSERT_FALSE(many.result.timed_out);
    EXPECT_EQ(many.result.exit_code, one.result.exit_code);
    EXPECT_EQ(many.result.out, one.result.out);
    EXPECT_EQ(many.result.err, one.result.err);
    EXPECT_EQ(many.tree, one.tree);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Jobs,
    ::testing::Values(JobsCase{"Copy", {}}, JobsCase{"DryRun", {"--dry-run"}},
                      JobsCase{"DryRunNulEnded", {"-n0"}}, JobsCase{"NoClobber", {"--no-clobber"}},
                      JobsCase{"Exclude", {"--exclude", "g[12]", "--exclude", "cache"}},
                      JobsCase{"Quiet", {"-q"}}),
    tressel::test::CaseName());

}  // namespace
}  // namespace tressel::test
