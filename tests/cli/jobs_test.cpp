// tressel-copy with many folders filled at once says and does exactly what it does
// with one: the same output byte for byte, the same exit code, the same tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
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
  // For --update, one old file that is older than its FILE and one that is newer, by
  // times set apart rather than by the order they were written in.
  const auto set_modified = [](const fs::path& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  };
  set_modified(tree / "f6" / "g0" / "one.txt", 946'684'800);  // 2000
  set_modified(tree / "f1" / "two.bin", 4'102'444'800);       // 2100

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
  bool list = false;  // --list: no FILE
  // Every run of the row, at one job and at many, starts with these limits.
  std::vector<ResourceLimit> limits = {};
  // Every run of the row runs as nobody, whom RLIMIT_NPROC holds: the system refuses
  // some of the workers, and a run of many says so once before what one job says.
  bool threads_refused = false;
  // The run writes --report beside the tree, and the report is compared too.
  bool report = false;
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
    std::string report;
  };
  Outcome RunAt(const std::string& jobs) {
    MakeTree(base_);
    std::vector<std::string> arguments = GetParam().options;
    arguments.insert(arguments.begin(), {"-j", jobs});
    if (!GetParam().list) {
      arguments.insert(arguments.begin(), "--no-sync");
    }
    arguments.push_back((base_ / "tree").string());
    if (GetParam().list) {
      return {RunProcess(kTresselCopy, arguments, Options()), {}, {}};
    }
    if (GetParam().report) {
      arguments.insert(arguments.begin(), {"--report", (base_ / "report.jsonl").string()});
    }
    arguments.push_back((base_ / "tree" / "f7" / "g2" / "three.txt").string());
    arguments.push_back((base_ / "src" / "one.txt").string());
    arguments.push_back((base_ / "src" / "two.bin").string());
    if (GetParam().threads_refused) {
      // nobody writes where root would.
      for (const auto& entry : fs::recursive_directory_iterator(base_)) {
        if (!entry.is_symlink()) {
          fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        }
      }
      fs::permissions(base_, fs::perms::all, fs::perm_options::add);
    }
    Outcome outcome{RunProcess(kTresselCopy, arguments, Options()), {}, {}};
    outcome.tree = FilesAndContentBelow(base_ / "tree");
    outcome.report = Read(base_ / "report.jsonl");
    return outcome;
  }

  static ProcessOptions Options() {
    ProcessOptions options{.timeout_seconds = 120,
                           .as_nobody = GetParam().threads_refused,
                           .limits = GetParam().limits};
    if (GetParam().threads_refused) {
      // A sanitized build's leak check needs a thread of its own at the exit, which
      // the limit may refuse it too.
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                    ":detect_leaks=0");
    }
    return options;
  }

  fs::path base_;
};

// Takes off the front of `err` the one line that says how many of `jobs` workers
// started: fewer than asked for, at most `most`. It must be there when `jobs` is more
// than `most`; below, other processes of nobody's may still have left too few.
void TakeFewerJobsWarning(std::string& err, const std::string& jobs, int most) {
  const std::string head = "tressel-copy: warning: started ";
  if (std::stoi(jobs) <= most && err.rfind(head, 0) != 0) {
    return;
  }
  const std::string tail = " of " + jobs + " jobs: Resource temporarily unavailable\n";
  const std::size_t end = err.find('\n');
  ASSERT_NE(end, std::string::npos) << err;
  const std::string line = err.substr(0, end + 1);
  ASSERT_EQ(line.rfind(head, 0), 0u) << err;
  ASSERT_GT(line.size(), head.size() + tail.size()) << err;
  ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << err;
  const int started = std::stoi(line.substr(head.size()));
  EXPECT_LE(started, most) << line;
  EXPECT_LT(started, std::stoi(jobs)) << line;
  err.erase(0, end + 1);
}

TEST_P(Jobs, ManyInFlightGiveTheOutputAndTheTreeOfOne) {
  const Outcome one = RunAt("1");
  ASSERT_FALSE(one.result.timed_out);
  // Every row reports something, and none is refused: a run of nothing, or a usage
  // error, would pass as well.
  EXPECT_NE(one.result.out + one.result.err, "");
  EXPECT_NE(one.result.exit_code, 2) << one.result.err;

  for (const char* jobs : {"2", "16", "64"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    Outcome many = RunAt(jobs);
    ASSERT_FALSE(many.result.timed_out);
    if (GetParam().threads_refused) {
      // The test's own process counts against nobody's limit too.
      const auto nproc =
          std::find_if(GetParam().limits.begin(), GetParam().limits.end(),
                       [](const ResourceLimit& l) { return l.resource == RLIMIT_NPROC; });
      ASSERT_NE(nproc, GetParam().limits.end());
      TakeFewerJobsWarning(many.result.err, jobs, static_cast<int>(nproc->soft) - 1);
    }
    EXPECT_EQ(many.result.exit_code, one.result.exit_code);
    EXPECT_EQ(many.result.out, one.result.out);
    EXPECT_EQ(many.result.err, one.result.err);
    EXPECT_EQ(many.tree, one.tree);
    EXPECT_EQ(many.report, one.report);
  }
  if (GetParam().report) {
    EXPECT_NE(one.report, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Jobs,
    ::testing::Values(
        JobsCase{"Copy", {}}, JobsCase{"DryRun", {"--dry-run"}},
        JobsCase{"DryRunNulEnded", {"-n0"}}, JobsCase{"NoClobber", {"--no-clobber"}},
        JobsCase{"Exclude", {"--exclude", "g[12]", "--exclude", "cache"}},
        JobsCase{"Quiet", {"-q"}}, JobsCase{"List", {"--list"}, true},
        JobsCase{"ListNulEndedWithout", {"--list", "-0", "--exclude", "f[1-4]"}, true},
        // Descriptors for a few jobs only: the others wait, nothing fails.
        JobsCase{"CopyUnderAnOpenFileLimit", {}, false, {{RLIMIT_NOFILE, 64, 64}}},
        JobsCase{"CopyUnderATightOpenFileLimit", {}, false, {{RLIMIT_NOFILE, 24, 24}}},
        JobsCase{"ListUnderATightOpenFileLimit", {"--list"}, true, {{RLIMIT_NOFILE, 24, 24}}},
        // The soft limit alone is low: raised to the hard one first.
        JobsCase{"CopyUnderALowSoftLimit", {}, false, {{RLIMIT_NOFILE, 40, 4096}}},
        // The system starts a few workers, or none beside the main thread.
        JobsCase{"CopyWithFewThreads", {}, false, {{RLIMIT_NPROC, 8, 8}}, true},
        JobsCase{"CopyWithOneThread", {}, false, {{RLIMIT_NPROC, 1, 1}}, true},
        JobsCase{"DryRunWithFewThreads", {"--dry-run"}, false, {{RLIMIT_NPROC, 4, 4}}, true},
        // What a roll-out asks for: only where a file is, only what is older or
        // differs, backups, only so deep, and the report of it all.
        JobsCase{"Existing", {"--existing"}, false, {}, false, true},
        JobsCase{"Update", {"-u"}, false, {}, false, true},
        JobsCase{"SkipIdentical", {"--skip-identical"}, false, {}, false, true},
        JobsCase{"Backup", {"--backup"}, false, {}, false, true},
        JobsCase{"MaxDepth", {"--max-depth", "2"}, false, {}, false, true},
        JobsCase{"ListMaxDepth", {"--list", "--max-depth=2"}, true},
        JobsCase{"Report", {}, false, {}, false, true},
        JobsCase{"DryRunExistingBackup", {"-n", "--existing", "--backup"}},
        JobsCase{
            "ReportOfAllAtOnce", {"-u", "--skip-identical", "--backup"}, false, {}, false, true}),
    tressel::test::CaseName());

// A chain of 100 folders with siblings along it, under a limit of 32 open files: more
// folders deep than the listing would keep open. Every folder gets its copy, at one
// job and at many, and the output is that of one job.
TEST(JobsUnderALimit, DeepTreeIsCopiedWholeAtOneJobAndAtMany) {
  std::string pattern = (fs::temp_directory_path() / "tressel-deep-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path base = pattern;
  Write(base / "one.txt", "one");
  const auto run_at = [&](const std::string& jobs) {
    fs::remove_all(base / "tree");
    fs::path chain = base / "tree";
    for (int i = 0; i < 100; ++i) {
      chain /= "d";
      if (i % 9 == 0) {
        fs::create_directories(chain / "side" / "leaf");
      }
    }
    fs::create_directories(chain);
    const ProcessResult result =
        RunProcess(kTresselCopy,
                   {"--no-sync", "-j", jobs, (base / "tree").string(), (base / "one.txt").string()},
                   {.timeout_seconds = 120, .limits = {{RLIMIT_NOFILE, 32, 32}}});
    return std::make_pair(result, FilesAndContentBelow(base / "tree"));
  };
  const auto [one, one_tree] = run_at("1");
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(one_tree.size(), 100U + 2 * 12) << "a copy in every folder";
  for (const char* jobs : {"8", "64"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const auto [many, many_tree] = run_at(jobs);
    EXPECT_EQ(many.exit_code, one.exit_code);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many_tree, one_tree);
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace tressel::test
