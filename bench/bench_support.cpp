/*
 * Builds the on-disk fixtures that the copy benchmarks work on and holds the two copy routines
 * they time, one through the core and one on bare system calls. Fixtures sit below a root chosen
 * on first use and survive between runs, so each builder first checks what is on disk and writes
 * only when that check fails. BigSource and ManySmallCopies combine these builders and belong
 * before the timed loop, since a first call can write up to 256 MiB.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "core/copy/copy_run.h"

namespace tressel::bench {

namespace fs = std::filesystem;

fs::path FixtureRoot() {
  static const fs::path root = [] {
    // A variable that is set but empty counts as unset.
    if (const char* given = std::getenv("TRESSEL_BENCH_DIR"); given != nullptr && *given) {
      fs::create_directories(given);
      return fs::path(given);
    }
    const fs::path made = fs::temp_directory_path() / "tressel-bench";
    fs::create_directories(made);
    return made;
  }();
  return root;
}

void EnsureCachedFile(const fs::path& path, std::size_t size) {
  std::error_code error;
  // For a missing file this overload returns the largest uintmax_t instead of throwing, so absent
  // and wrong-sized files both get written. Contents are not compared.
  if (fs::file_size(path, error) != size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      chunk[i] = static_cast<char>(i * 31 + 7);
    }
    for (std::size_t written = 0; written < size; written += chunk.size()) {
      // The last chunk is cut to what remains: for a size of 4096, one write of 4096 bytes, after
      // which written is 1 MiB and the loop ends.
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - written)));
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> sink(1 << 20);
  while (in.read(sink.data(), static_cast<std::streamsize>(sink.size()))) {
  }
}

namespace {

void AddLevel(const std::string& parent, int fanout, int depth, bool create,
              std::vector<std::string>& entries) {
  if (depth == 0) {
    return;
  }
  for (int i = 0; i < fanout; ++i) {
    std::string entry = parent + "f" + std::to_string(i) + "/";
    // The parent must exist before the recursion, because create_directory makes one level only.
    // With create off, the same names are still generated, without reading the disk.
    if (create) {
      fs::create_directory(entry);
    }
    entries.push_back(entry);
    AddLevel(entry, fanout, depth - 1, create, entries);
  }
}

}  // namespace

std::vector<std::string> EnsureTree(const fs::path& root, int fanout, int depth) {
  // The marker is written last, so a half-made tree is deleted and rebuilt. It does not record the
  // shape: keep one fanout and depth per root.
  const bool create = !fs::exists(root / ".complete");
  if (create) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  std::vector<std::string> entries;
  AddLevel(root.string() + "/", fanout, depth, create, entries);
  if (create) {
    std::ofstream(root / ".complete") << "made\n";
  }
  return entries;
}

void SettleWriteback() {
  ::sync();
}

fs::path BigSource() {
  const fs::path path = FixtureRoot() / "big-256MiB.bin";
  EnsureCachedFile(path, kBigFile);
  return path;
}

const CopyJob& ManySmallCopies() {
  static const CopyJob job = [] {
    CopyJob made;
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
  return job;
}

void RunCopyInCore(benchmark::State& state, const CopyJob& job) {
  const VectorPaths sources(job.sources);
  const VectorPaths folders(job.folders);
  NullIndicator folder_progress, file_progress;
  CountingNotices notices;
  SettleWriteback();
  for (auto _ : state) {
    core::RunCopy({sources, folders, folder_progress, file_progress, notices});
  }
  // Warnings count too, and the total spans all iterations.
  if (notices.errors != 0) {
    state.SkipWithError("a copy failed");
  }
}

void RawBlockCopy(const std::string& source, const std::string& destination) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    throw std::runtime_error("raw copy: cannot open " + source + " or " + destination);
  }
  std::array<char, 8194> block;
  ssize_t n = 0;
  while ((n = ::read(in, block.data(), block.size())) > 0) {
    if (::write(out, block.data(), static_cast<std::size_t>(n)) != n) {
      throw std::runtime_error("raw copy: short write");
    }
  }
  ::close(in);
  ::close(out);
}

}  // namespace tressel::bench
