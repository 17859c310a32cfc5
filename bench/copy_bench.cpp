// The block copy against a raw 8194-byte loop: one big page-cached file, and many
// small copies into a tree of folders.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/copy/copy_file.h"

namespace tressel::bench {
namespace {

namespace fs = std::filesystem;

void BM_CopyFile256MiB(benchmark::State& state) {
  const std::string source = BigSource().string();
  // Both big-file benchmarks write to this one path, so after the first copy an iteration starts
  // with a file already there.
  const std::string destination = (FixtureRoot() / "big-copy.bin").string();
  NullIndicator indicator;
  SettleWriteback();
  for (auto _ : state) {
    core::CopyFile(source, destination, indicator);
  }
  // Counts the source's bytes once per iteration, so 4 iterations report 4 × 256 MiB = 1 GiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
// Wall-clock time sets the iteration count and the rate, because time spent blocked on the disk
// would not show up as CPU time.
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

void BM_CopyRun10x1110(benchmark::State& state) {
  const CopyJob& job = ManySmallCopies();
  RunCopyInCore(state, job);
  // One iteration makes 10 × 1,110 = 11,100 copies, so the rate is in files per second.
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(job.sources.size() * job.folders.size()));
}
BENCHMARK(BM_CopyRun10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLoop10x1110(benchmark::State& state) {
  const CopyJob& job = ManySmallCopies();
  SettleWriteback();
  for (auto _ : state) {
    for (const std::string& folder : job.folders) {
      for (const std::string& source : job.sources) {
        // Folder entries already end with a slash, so plain concatenation gives a path ending in,
        // say, f0/f3/source-2.dat. The name is derived again for each copy, and that string work
        // is part of the measured time.
        RawBlockCopy(source, folder + fs::path(source).filename().string());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(job.sources.size() * job.folders.size()));
}
BENCHMARK(BM_RawLoop10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tressel::bench

BENCHMARK_MAIN();
