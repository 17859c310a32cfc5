// The copy engine and the folder listing run through the main window (its list
// models, its repainted progress bars, its counters) against the same work done
// by the core alone: the window's share of the cost.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise (under
// Xvfb: QT_QPA_PLATFORM=xcb xvfb-run -a bench/ui_bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "bench_support.h"
#include "core/listing/collect_subfolders.h"
#include "core/listing/memory_folder_list.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"

namespace tressel::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kListedFolders = 111'110;

// The window, made in main() once the application exists.
ui::MainWindow* window_under_test = nullptr;

ui::MainWindow& Window() {
  return *window_under_test;
}

// Puts `sources` and `folders` into the window's lists, as the dialogs would.
void FillLists(const std::vector<std::string>& sources, const std::vector<std::string>& folders) {
  ui::MainWindow& window = Window();
  window.onClearFoldersClicked();
  window.m_fileList.selectAll();
  if (window.sourceFiles().Count() > 0) {
    window.onDeleteFilesClicked();
  }
  for (const std::string& source : sources) {
    window.sourceFiles().AppendRow(source);
  }
  for (const std::string& folder : folders) {
    window.folders().Append(folder);
  }
  window.showViews();
  QCoreApplication::processEvents();
}

// The closing notice of every run; any other notice is a failed copy.
int notices_seen = 0;

void RunThroughWindow(benchmark::State& state) {
  ui::MainWindow& window = Window();
  const int notices_before = notices_seen;
  SettleWriteback();
  for (auto _ : state) {
    window.onStartClicked();
    // What the window shows once the run's closing notice is gone.
    QCoreApplication::processEvents();
  }
  if (notices_seen - notices_before != static_cast<int>(state.iterations())) {
    state.SkipWithError("a copy failed");
  }
}

// The big file copied into one folder of its own.
const CopyJob& BigCopy() {
  static const CopyJob job = [] {
    const fs::path destination = FixtureRoot() / "ui-big-destination";
    fs::create_directories(destination);
    return CopyJob{{BigSource().string()}, {destination.string() + "/"}};
  }();
  return job;
}

void BM_Engine_Copy256MiB(benchmark::State& state) {
  RunCopyInCore(state, BigCopy());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_Engine_Copy256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Window_Copy256MiB(benchmark::State& state) {
  FillLists(BigCopy().sources, BigCopy().folders);
  RunThroughWindow(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_Window_Copy256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Engine_CopyRun10x1110(benchmark::State& state) {
  const CopyJob& job = ManySmallCopies();
  RunCopyInCore(state, job);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(job.sources.size() * job.folders.size()));
}
BENCHMARK(BM_Engine_CopyRun10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Window_CopyRun10x1110(benchmark::State& state) {
  const CopyJob& job = ManySmallCopies();
  FillLists(job.sources, job.folders);
  RunThroughWindow(state);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(job.sources.size() * job.folders.size()));
}
BENCHMARK(BM_Window_CopyRun10x1110)->Unit(benchmark::kMillisecond)->UseRealTime();

// One repaint of a progress bar with a new value, as a run pays it at most once per
// repaint interval and bar.
void BM_Window_ProgressBarRepaint(benchmark::State& state) {
  ui::MainWindow& window = Window();
  ui::ProgressBarIndicator& bar = window.fileProgress();
  bar.SetMaximum(1000);
  int position = 0;
  for (auto _ : state) {
    position = (position + 397) % 1000;
    bar.SetPosition(position);
    bar.repaintNow();
  }
}
BENCHMARK(BM_Window_ProgressBarRepaint)->Unit(benchmark::kMicrosecond);

// A copy run's per-block call when the bar is not due for a repaint.
void BM_Window_ProgressBarThrottledSet(benchmark::State& state) {
  ui::MainWindow& window = Window();
  ui::ProgressBarIndicator& bar = window.fileProgress();
  bar.SetMaximum(1'000'000);
  bar.SetPosition(0);
  int position = 0;
  for (auto _ : state) {
    bar.SetPosition(++position % 1'000'000);
  }
  bar.repaintNow();
}
BENCHMARK(BM_Window_ProgressBarThrottledSet);

const fs::path& ListingTree() {
  static const fs::path tree = [] {
    const fs::path root = FixtureRoot() / "tree-10x5";
    EnsureTree(root, 10, 5);
    return root;
  }();
  return tree;
}

void BM_Core_Listing111110(benchmark::State& state) {
  const std::string listing_text = ListingTree().string() + "/";
  core::MemoryFolderList folders;
  for (auto _ : state) {
    core::CollectSubfolders(listing_text, core::kFolderListingFilter, folders, true, true, 0);
  }
  if (folders.Count() != kListedFolders) {
    state.SkipWithError("the listing is not the fixture tree");
  }
}
BENCHMARK(BM_Core_Listing111110)->Unit(benchmark::kMillisecond)->UseRealTime();

// F6 with the tree's path on the clipboard: the listing into m_folderList, the
// counter, and the list view brought up to date and painted.
void BM_Window_Listing111110(benchmark::State& state) {
  ui::MainWindow& window = Window();
  FillLists({}, {});
  QGuiApplication::clipboard()->setText(QString::fromStdString(ListingTree().string()));
  for (auto _ : state) {
    window.onFolderHotKey();
    QCoreApplication::processEvents();
  }
  if (window.m_folderList.model()->rowCount() != kListedFolders) {
    state.SkipWithError("the window did not list the fixture tree");
  }
}
BENCHMARK(BM_Window_Listing111110)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tressel::bench

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  // The window's creation looks for the language module in the current directory
  // and would write one and start the program anew without it.
  QTemporaryDir folder;
  QFile module(folder.filePath(QStringLiteral("Tressel.ENU")));
  if (!module.open(QIODevice::WriteOnly) || !QDir::setCurrent(folder.path())) {
    return 1;
  }
  tressel::ui::setModalAnswerer([](QDialog&) {
    ++tressel::bench::notices_seen;
    return static_cast<int>(QDialog::Accepted);
  });

  tressel::ui::MainWindow window(tressel::ui::persianMainWindowDescription());
  window.show();
  QCoreApplication::processEvents();
  tressel::bench::window_under_test = &window;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
