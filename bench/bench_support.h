#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/copy/progress_indicator.h"
#include "core/listing/list_views.h"
#include "core/notices/notices.h"

namespace tressel::bench {

// The folder named by TRESSEL_BENCH_DIR, or a new one below the system's temporary
// folder; fixtures are made there once and reused.
std::filesystem::path FixtureRoot();

// A file of `size` bytes at `path`, made once and read through once so that it
// sits in the page cache.
void EnsureCachedFile(const std::filesystem::path& path, std::size_t size);

// A tree of `fanout`^1 + ... + `fanout`^`depth` folders below `root`, in pre-order,
// each entry ending with a separator.
std::vector<std::string> EnsureTree(const std::filesystem::path& root, int fanout, int depth);

// Writes back what earlier runs left dirty, so that the kernel's writeback does not
// throttle the run that follows. Called outside the timed loop.
void SettleWriteback();

// The raw reference: open, read and write in 8194-byte blocks, close.
void RawBlockCopy(const std::string& source, const std::string& destination);

// The sources and folder entries of one copy workload.
struct CopyJob {
  std::vector<std::string> sources;
  std::vector<std::string> folders;
};

inline constexpr std::size_t kBigFile = std::size_t{256} << 20;

// One page-cached file of 256 MiB.
std::filesystem::path BigSource();
// 10 sources of 4 KiB into the 1,110 folders of a tree of fanout 10 and depth 3.
const CopyJob& ManySmallCopies();

// Runs the core's copy run over `job` in the benchmark's timed loop, with indicators
// and notices that cost nothing; a failed copy marks the benchmark as failed.
void RunCopyInCore(benchmark::State& state, const CopyJob& job);

class VectorPaths : public core::SourcePaths, public core::FolderEntries {
 public:
  explicit VectorPaths(std::vector<std::string> items) : items_(std::move(items)) {}
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string PathAt(int position) const override { return items_[position]; }
  std::string EntryAt(int position) const override { return items_[position]; }

 private:
  std::vector<std::string> items_;
};

class NullIndicator : public core::ProgressIndicator {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}
};

// Counts error notices; a benchmark that sees one reports it as an error.
class CountingNotices : public core::Notices {
 public:
  void ShowError(std::string_view) override { ++errors; }
  void ShowWarning(std::string_view) override { ++errors; }
  void ShowMessage(std::string_view) override {}
  int errors = 0;
};

}  // namespace tressel::bench
