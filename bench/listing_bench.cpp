// The folder listing against a raw pre-order opendir/readdir walk, on a tree of
// 111,110 visible folders (fanout 10, depth 5) with a few hidden subtrees, and the
// listing's peak memory against the size of the text it lists.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/listing/collect_subfolders.h"
#include "core/listing/memory_folder_list.h"

namespace tressel::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kFanout = 10;
constexpr int kDepth = 5;
constexpr int kVisibleFolders = 111110;

// The fixture tree; made once and reused (a marker file says it is whole).
const std::string& TreeRoot() {
  static const std::string root = [] {
    const char* chosen = std::getenv("TRESSEL_BENCH_DIR");
    const fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    const fs::path tree = base / "listing-tree-10x5";
    const fs::path marker = tree / ".complete";
    if (!fs::exists(marker)) {
      fs::remove_all(tree);
      std::string path = tree.string();
      fs::create_directories(path);
      // Pre-order, with a separator after each name, as the listing gives it.
      auto make = [&](auto& self, int depth) -> void {
        if (depth == kDepth) {
          return;
        }
        const std::size_t length = path.size();
        for (int i = 0; i < kFanout; ++i) {
          path += '/';
          path += static_cast<char>('0' + i);
          ::mkdir(path.c_str(), 0755);
          self(self, depth + 1);
          path.resize(length);
        }
      };
      make(make, 0);
      // Hidden subtrees that the listing must skip whole.
      for (const char* hidden : {"/.cache", "/3/.git", "/7/2/.hidden", "/0/0/0/.trash"}) {
        const fs::path top = tree.string() + hidden;
        for (int i = 0; i < kFanout; ++i) {
          for (int j = 0; j < kFanout; ++j) {
            fs::create_directories(top / std::to_string(i) / std::to_string(j));
          }
        }
      }
      std::ofstream(marker) << "made\n";
    }
    return tree.string();
  }();
  return root;
}

// Counts what it is handed and keeps nothing: the walk's own cost.
class CountingTarget final : public core::FolderListTarget {
 public:
  void Clear() override { count = 0; }
  void Append(std::string) override { ++count; }
  int count = 0;
};

// The reference: a plain recursive pre-order walk, each folder open while its
// subfolders are walked, hidden names skipped, no sorting and no link rules.
void RawWalk(std::string& path, core::FolderListTarget& target) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    return;
  }
  const std::size_t length = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      folder = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    if (!folder) {
      continue;
    }
    path += entry->d_name;
    path += '/';
    target.Append(path);
    RawWalk(path, target);
    path.resize(length);
  }
  ::closedir(dir);
}

template <typename Target>
void CheckCount(benchmark::State& state, const Target& target) {
  if (target.Count() != kVisibleFolders) {
    state.SkipWithError("wrong number of folders listed");
  }
}

void BM_CollectSubfolders(benchmark::State& state) {
  const std::string text = TreeRoot() + "/";
  core::MemoryFolderList list;
  for (auto _ : state) {
    core::CollectSubfolders(text, core::kFolderListingFilter, list, true, true, 0);
  }
  CheckCount(state, list);
  state.counters["folders"] = list.Count();
}
BENCHMARK(BM_CollectSubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWalk(benchmark::State& state) {
  core::MemoryFolderList list;
  for (auto _ : state) {
    list.Clear();
    std::string path = TreeRoot() + "/";
    RawWalk(path, list);
  }
  CheckCount(state, list);
  state.counters["folders"] = list.Count();
}
BENCHMARK(BM_RawWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollectSubfoldersCountOnly(benchmark::State& state) {
  const std::string text = TreeRoot() + "/";
  CountingTarget target;
  for (auto _ : state) {
    core::CollectSubfolders(text, core::kFolderListingFilter, target, true, true, 0);
  }
  if (target.count != kVisibleFolders) {
    state.SkipWithError("wrong number of folders listed");
  }
}
BENCHMARK(BM_CollectSubfoldersCountOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWalkCountOnly(benchmark::State& state) {
  CountingTarget target;
  for (auto _ : state) {
    target.count = 0;
    std::string path = TreeRoot() + "/";
    RawWalk(path, target);
  }
  if (target.count != kVisibleFolders) {
    state.SkipWithError("wrong number of folders listed");
  }
}
BENCHMARK(BM_RawWalkCountOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The high-water mark of this process's resident memory in KiB (VmHWM: the
// memory of this program image only, not of the one it was started from).
long OwnPeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Peak resident memory (KiB) of this program run afresh as `--peak-child MODE
// TREE`: a new process, so that nothing this one has allocated can be reused.
long ChildPeakKiB(const char* mode) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string tree = TreeRoot();
  int channel[2];
  if (::pipe(channel) != 0) {
    return -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(channel[1], STDOUT_FILENO);
    ::execl(self.c_str(), "listing_bench", "--peak-child", mode, tree.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(channel[1]);
  char text[64] = {};
  const ssize_t n = ::read(channel[0], text, sizeof text - 1);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::strtol(text, nullptr, 10);
}

// Peak memory of a listing into the in-memory list, against the listed text
// (entries with a line break each, as --list prints them). The baseline is the
// same program started in a mode that lists nothing.
void BM_CollectSubfoldersPeakMemory(benchmark::State& state) {
  const std::string text = TreeRoot() + "/";
  double text_bytes = 0;
  {
    core::MemoryFolderList list;
    core::CollectSubfolders(text, core::kFolderListingFilter, list, true, true, 0);
    for (int i = 0; i < list.Count(); ++i) {
      text_bytes += static_cast<double>(list.ViewAt(i).size() + 1);
    }
  }
  long baseline = 0;
  long peak = 0;
  for (auto _ : state) {
    baseline = ChildPeakKiB("idle");
    peak = ChildPeakKiB("list");
  }
  if (baseline < 0 || peak < 0) {
    state.SkipWithError("the measuring child failed");
    return;
  }
  const double used = static_cast<double>(peak - baseline) * 1024;
  state.counters["text_KiB"] = text_bytes / 1024;
  state.counters["baseline_KiB"] = static_cast<double>(baseline);
  state.counters["peak_KiB"] = used / 1024;
  state.counters["peak_per_text"] = used / text_bytes;
}
BENCHMARK(BM_CollectSubfoldersPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tressel::bench

// `--peak-child list TREE` lists TREE into the in-memory list; `--peak-child idle
// TREE` does nothing. Anything else runs the benchmarks.
int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak-child") {
    if (std::string_view(argv[2]) == "list") {
      tressel::core::MemoryFolderList list;
      tressel::core::CollectSubfolders(std::string(argv[3]) + "/",
                                       tressel::core::kFolderListingFilter, list, true, true, 0);
      if (list.Count() == 0) {
        return 1;
      }
    }
    std::printf("%ld\n", tressel::bench::OwnPeakKiB());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
