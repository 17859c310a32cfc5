#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QProgressBar>
#include <QTableView>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/listing/job_handlers.h"
#include "ui/dialogs/folder_browser_dialog.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/dialogs/open_file_dialog.h"
#include "ui/dialogs/view_flushing_notices.h"
#include "ui/hotkeys/application_hot_key.h"
#include "ui/hotkeys/clipboard_text.h"
#include "ui/taskbar/run_beyond_window.h"
#include "ui/widgets/auto_size_label.h"
#include "ui/widgets/current_row_on_focus.h"
#include "ui/widgets/folder_list_model.h"
#include "ui/widgets/glyph_button.h"
#include "ui/widgets/label_counter.h"
#include "ui/widgets/logo_image.h"
#include "ui/widgets/progress_bar_indicator.h"
#include "ui/widgets/source_file_model.h"
#include "ui/widgets/spoken_status.h"
#include "ui/windows/main_window_description.h"

namespace tressel::ui {

// The main window: the two job lists, six command buttons,
// the progress bars and counters, the title block, and the components behind
// them. Every click and hot key becomes one call of core::JobHandlers; a
// failure it leaves unanswered goes to the application's failure box.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(const MainWindowDescription& description, QWidget* parent = nullptr);
  ~MainWindow() override;

  const MainWindowDescription& description() const { return m_description; }

  // Brings the lists and progress bars on screen up to date with what the
  // handlers wrote (they are told in batches).
  void showViews();

  // The components' core faces, for the window's own tests.
  ProgressBarIndicator& folderProgress() { return m_folderProgress; }
  ProgressBarIndicator& fileProgress() { return m_fileProgress; }
  SourceFileModel& sourceFiles() { return m_sourceFiles; }
  FolderListModel& folders() { return m_folders; }

  // The client area, in pixels at 96 dots per inch.
  static constexpr int kClientWidth = 663;
  static constexpr int kClientHeight = 615;

  // The window's components, in the order in which it creates them (which is also
  // the order in which they are painted).
  LogoImage m_logo;
  AutoSizeLabel m_productName;
  AutoSizeLabel m_publisherAddress;
  AutoSizeLabel m_folderCounter;
  AutoSizeLabel m_folderCounterCaption;
  AutoSizeLabel m_fileCounter;
  AutoSizeLabel m_fileCounterCaption;
  AutoSizeLabel m_folderProgressCaption;
  AutoSizeLabel m_fileProgressCaption;
  AutoSizeLabel m_folderHotKeyHint;
  AutoSizeLabel m_appendHotKeyHint;
  GlyphButton m_startButton;
  GlyphButton m_addFilesButton;
  GlyphButton m_deleteFilesButton;
  GlyphButton m_chooseFolderButton;
  QTableView m_fileList;
  QListView m_folderList;
  GlyphButton m_clearFoldersButton;
  GlyphButton m_aboutButton;
  QProgressBar m_fileProgressBar;  // file progress
  QProgressBar m_folderProgressBar;
  SpokenStatus m_spokenStatus;  // what screen readers hear of a counter's change
  CurrentRowOnFocus m_fileRowOnFocus;
  CurrentRowOnFocus m_folderRowOnFocus;
  OpenFileDialog m_fileDialog;
  FolderBrowserDialog m_folderBrowser;
  NoticeDialog m_noticeDialog;
  std::unique_ptr<ApplicationHotKey> m_folderHotKey;  // F6; null if not registered
  std::unique_ptr<ApplicationHotKey> m_appendHotKey;  // F7; null if not registered

 public slots:
  void onWindowCreated();
  void onWindowShown();
  void onLogoClicked();
  void onStartClicked();
  void onAddFilesClicked();
  void onDeleteFilesClicked();
  void onChooseFolderClicked();
  void onClearFoldersClicked();
  void onAboutClicked();
  void onFolderHotKey();
  void onAppendHotKey();
  // Paths named on the command line or handed over by a later start.
  void takePaths(const std::vector<std::string>& paths, std::optional<std::int64_t> started);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs one handler: failures go to the application's failure box, and the views
  // show the handler's changes when it ends, however it ends.
  template <class Handler>
  void handle(Handler&& handler);

  // While a copy run goes on, the window answers the desktop, its window manager and
  // assistive technology between blocks. Input stays queued until the run ends, as
  // for any handler that holds the window; a command that reaches a handler all the
  // same (a hot key the system delivers, a drop) and a close wait for that end too.
  void answerWhileRunning();
  void runWhatWaitedForTheRun();

  void setUpWindow();
  void setUpButtons();
  void setUpFileList();
  void setUpFolderList();
  void setUpProgressBars();
  void registerHotKeys();
  void releaseHotKeys();

  MainWindowDescription m_description;
  SourceFileModel m_sourceFiles;
  FolderListModel m_folders;
  ProgressBarIndicator m_folderProgress;
  ProgressBarIndicator m_fileProgress;
  LabelCounter m_folderCount;
  LabelCounter m_fileCount;
  ViewFlushingNotices m_notices;
  RunBeyondWindow m_beyondWindow;  // the taskbar and the desktop during a run
  QtClipboard m_clipboard;
  core::JobHandlers m_handlers;
  bool m_running = false;
  bool m_closeWhenRunEnds = false;
  std::vector<std::function<void()>> m_waitingForRun;
  QElapsedTimer m_sinceAnswered;
};

}  // namespace tressel::ui
