// The block copy against a raw 8194-byte loop: one big page-cached file, and many
// small copies into a tree of folders.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/copy_file.h"
#include "core/copy_run.h"

namespace tressel::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFile = std::size_t{256} << 20;

fs::path BigSource() {
  const fs::path path = FixtureRoot() / "big-256MiB.bin";
  EnsureCachedFile(path, kBigFile);
  return path;
}

void BM_CopyFile256MiB(benchmark::State& state) {
  const std::string source = BigSource().string();
  const std::string destination = (FixtureRoot() / "big-copy.bin").string();
  NullIndicator indicator;
  SettleWriteback();
  for (auto _ : state) {
    core::CopyFile(source, destination, indicator);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_CopyFile256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLoop256MiB(benchmark::State& state) {
  const std::string source = BigSource().string();
  const std::string destination = (FixtureRoot() / "big-copy.bin").string();
  SettleWriteback();
  for (auto _ : state) {
    RawBlockCopy(source, destination);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_RawLoop256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10 sources of 4 KiB into 1,110 folders (fanout 10, depth 3).
struct ManySmall {
  std::vector<std::string> sources;
  std::vector<std::string> folders;
};

const ManySmall& ManySmallFixture() {
  static const ManySmall fixture = [] {
    ManySmall made;
    const fs::path sources = FixtureRoot() / "small-sources";
    fs::create_directories(sources);
    for (int i = 0; i < 10; ++i) {
      const fs::path path = sources / ("source-" + std::to_string(i) + ".dat");
      EnsureCachedFile(path, 4096);
      made.sources.push_back(path.string());
    }
    made.folders = EnsureTree(FixtureRoot() / "tree-10x3", 10, 3);
    return made;
  }();
  return fixture;
}

void BM_CopyRun10x1110(benchmark::State& state) {
  const ManySmall& fixture = ManySmallFixture();
  const VectorPaths sources(fixture.sources);
  const VectorPaths folders(fixture.folders);
  NullIndicator folder_progress, file_progress;
  CountingNotices notices;
  SettleWriteback();
  for (auto _ : state) {
    core::RunCopy({sources, folders, folder_progress, file_progress, notices});
  }
  if (notices.errors != 0) {
    state.SkipWithError("a copy failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture.sources.size() *
                                                                         fixture.folders.size()));
}
BENCHMARK(BM_CopyRun10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLoop10x1110(benchmark::State& state) {
  const ManySmall& fixture = ManySmallFixture();
  SettleWriteback();
  for (auto _ : state) {
    for (const std::string& folder : fixture.folders) {
      for (const std::string& source : fixture.sources) {
        RawBlockCopy(source, folder + fs::path(source).filename().string());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fixture.sources.size() *
                                                                         fixture.folders.size()));
}
BENCHMARK(BM_RawLoop10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tressel::bench

BENCHMARK_MAIN();
