// RunCopiesInParallel tells what it did exactly as RunCopies would, whatever order
// its workers end in. The copies here are fakes: the run's order is what is tested.
#include "core/copy/parallel_copy_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/copy/copy_run.h"

namespace tressel {
namespace {

using ::testing::ElementsAreArray;

class Sources : public core::SourcePaths {
 public:
  int Count() const override { return static_cast<int>(paths.size()); }
  std::string PathAt(int position) const override {
    return paths.at(static_cast<std::size_t>(position));
  }
  std::vector<std::string> paths;
};

class Folders : public core::FolderEntries {
 public:
  int Count() const override { return static_cast<int>(entries.size()); }
  std::string EntryAt(int position) const override {
    return entries.at(static_cast<std::size_t>(position));
  }
  std::vector<std::string> entries;
};

// Every event as one line, in the order heard.
class Transcript : public core::CopyObserver {
 public:
  void RunStarted(int folders) override { Add("start " + std::to_string(folders)); }
  void FolderReached(int folder, const std::string& entry) override {
    Add("folder " + std::to_string(folder) + " " + entry);
  }
  void CopyStarting(const core::CopyStep& step) override { Add("begin " + step.destination); }
  void Copied(const core::CopyStep& step) override { Add("copied " + step.destination); }
  void Skipped(const core::CopyStep& step, core::SkipReason reason) override {
    Add(std::string(reason == core::SkipReason::kSameFile ? "same " : "exists ") +
        step.destination);
  }
  void Failed(const core::CopyStep& step, std::string_view reason) override {
    Add("failed " + step.destination + ": " + std::string(reason));
  }
  void FinishFailed(std::string_view reason) override { Add("finish " + std::string(reason)); }
  void RunEnded(const core::CopyTally& tally, bool stopped) override {
    Add("end " + std::to_string(tally.copied) + "/" + std::to_string(tally.skipped_same) + "/" +
        std::to_string(tally.skipped_existing) + "/" + std::to_string(tally.failed) +
        (stopped ? " stopped" : ""));
  }

  std::vector<std::string> lines;

 private:
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// What the fake copies of one run share: which destinations are done, and a gate
// that holds chosen destinations until others are done.
struct Ledger {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> done;
  std::atomic<int> finished_methods = 0;

  void Done(const std::string& destination) {
    {
      const std::lock_guard lock(mutex);
      done.insert(destination);
    }
    changed.notify_all();
  }
  void AwaitDone(const std::string& destination) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done.contains(destination); });
  }
};

// Decides each copy by the destination's name; a destination listed in `hold_until`
// waits until the one it names is done, so that later folders end first.
class FakeMethod : public core::CopyMethod {
 public:
  FakeMethod(Ledger& ledger, std::map<std::string, std::string> hold_until)
      : ledger_(ledger), hold_until_(std::move(hold_until)) {}

  core::CopyOutcome Copy(const std::string&, const std::string& destination,
                         core::ProgressIndicator&, core::CopyContext&) override {
    if (const auto hold = hold_until_.find(destination); hold != hold_until_.end()) {
      ledger_.AwaitDone(hold->second);
    }
    ledger_.Done(destination);
    if (destination.find("/bad/") != std::string::npos) {
      throw std::runtime_error(destination + ": it failed");
    }
    if (destination.ends_with("/same/one")) {
      return core::CopyOutcome::kSkippedSameFile;
    }
    if (destination.ends_with("/kept/two")) {
      return core::CopyOutcome::kSkippedExisting;
    }
    return core::CopyOutcome::kCopied;
  }
  void Finish() override { ++ledger_.finished_methods; }

 private:
  Ledger& ledger_;
  std::map<std::string, std::string> hold_until_;
};

struct RunRecord {
  std::vector<std::string> lines;
  int methods = 0;
  int finished = 0;
};

RunRecord RunWith(int jobs, const Sources& sources, const Folders& folders,
                  const std::map<std::string, std::string>& hold_until,
                  std::function<bool()> stop = {}) {
  Ledger ledger;
  Transcript transcript;
  core::NoProgress progress;
  RunRecord run;
  core::RunCopiesInParallel({sources, folders,
                             [&]() -> std::unique_ptr<core::CopyMethod> {
                               ++run.methods;
                               return std::make_unique<FakeMethod>(ledger, hold_until);
                             },
                             jobs, transcript, progress, nullptr, std::move(stop)});
  run.lines = transcript.lines;
  run.finished = ledger.finished_methods;
  return run;
}

class ParallelCopyRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bare names: a destination is the entry and the name on every platform.
    sources_.paths = {"one", "two"};
    for (const char* folder : {"/t/a/", "/t/bad/", "/t/c/", "/t/same/", "/t/kept/", "/t/f/",
                               "/t/g/", "/t/h/", "/t/i/", "/t/j/"}) {
      folders_.entries.push_back(folder);
    }
  }

  Sources sources_;
  Folders folders_;
};

TEST_F(ParallelCopyRun, TellsEveryEventInFolderOrderWhateverOrderTheWorkersEndIn) {
  const RunRecord one = RunWith(1, sources_, folders_, {});
  // The first folders wait until the last one is done: they end last.
  const std::map<std::string, std::string> late = {
      {"/t/a/one", "/t/j/two"}, {"/t/bad/one", "/t/i/two"}, {"/t/c/two", "/t/h/one"}};
  for (const int jobs : {2, 4, 16}) {
    SCOPED_TRACE(jobs);
    const RunRecord many = RunWith(jobs, sources_, folders_, jobs >= 4 ? late : decltype(late){});
    EXPECT_THAT(many.lines, ElementsAreArray(one.lines));
    EXPECT_EQ(many.methods, std::min(jobs, 10));
    EXPECT_EQ(many.finished, many.methods) << "every method's Finish after the last copy";
  }
  EXPECT_EQ(one.lines.back(), "end 16/1/1/2");
  EXPECT_EQ(one.lines[7], "begin /t/bad/one");
  EXPECT_EQ(one.lines[8], "failed /t/bad/one: /t/bad/one: it failed");
}

TEST_F(ParallelCopyRun, AStopTellsWhatWasBegunAndEndsStopped) {
  std::atomic<int> asked = 0;
  // Stops after a few copies: what was begun is told, nothing after a gap.
  const RunRecord run = RunWith(4, sources_, folders_, {}, [&] { return ++asked > 6; });
  ASSERT_FALSE(run.lines.empty());
  EXPECT_THAT(run.lines.back(), ::testing::EndsWith(" stopped"));
  int told = 0;
  int previous = -1;
  for (const std::string& line : run.lines) {
    if (line.starts_with("folder ")) {
      const int folder = std::stoi(line.substr(7));
      EXPECT_EQ(folder, previous + 1) << "a folder left out between told ones";
      previous = folder;
    }
    told += line.starts_with("begin ");
  }
  EXPECT_LT(told, 20);
  EXPECT_EQ(run.finished, run.methods);
}

TEST_F(ParallelCopyRun, OneJobIsTheRunOfOne) {
  const RunRecord run = RunWith(1, sources_, folders_, {});
  EXPECT_EQ(run.methods, 1);
  EXPECT_EQ(run.lines.front(), "start 10");
  EXPECT_EQ(run.lines[1], "folder 0 /t/a/");
}

}  // namespace
}  // namespace tressel
