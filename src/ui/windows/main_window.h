#pragma once

#include <QListView>
#include <QProgressBar>
#include <QTableView>
#include <QWidget>
#include <memory>

#include "core/listing/job_handlers.h"
#include "ui/dialogs/folder_browser_dialog.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/dialogs/open_file_dialog.h"
#include "ui/dialogs/view_flushing_notices.h"
#include "ui/hotkeys/application_hot_key.h"
#include "ui/hotkeys/clipboard_text.h"
#include "ui/widgets/auto_size_label.h"
#include "ui/widgets/folder_list_model.h"
#include "ui/widgets/glyph_button.h"
#include "ui/widgets/label_counter.h"
#include "ui/widgets/logo_image.h"
#include "ui/widgets/progress_bar_indicator.h"
#include "ui/widgets/source_file_model.h"
#include "ui/windows/main_window_description.h"

namespace tressel::ui {

// The main window (instance FrmMaster): the two job lists, six command buttons,
// the progress bars and counters, the title block, and the components behind
// them. Every click and hot key becomes one call of core::MasterHandlers; a
// failure it leaves unanswered goes to the application's failure box.
class TFrmMaster : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmMaster(const MasterDescription& description, QWidget* parent = nullptr);
  ~TFrmMaster() override;

  const MasterDescription& Description() const { return description_; }

  // Brings the lists and progress bars on screen up to date with what the
  // handlers wrote (they are told in batches).
  void ShowViews();

  // The components' core faces, for the window's own tests.
  ProgressBarIndicator& FolderProgress() { return folder_progress_; }
  ProgressBarIndicator& FileProgress() { return file_progress_; }
  SourceFileModel& SourceFiles() { return source_files_; }
  FolderListModel& Folders() { return folders_; }

  // The client area, in pixels at 96 dots per inch.
  static constexpr int kClientWidth = 663;
  static constexpr int kClientHeight = 615;

  // The window's components, in the order in which it creates them (which is also
  // the order in which they are painted).
  LogoImage Logo_Image;
  AutoSizeLabel Title2_Label;
  AutoSizeLabel Title1_Label;
  AutoSizeLabel Label1;  // folder counter
  AutoSizeLabel Label2;
  AutoSizeLabel Label3;  // file counter
  AutoSizeLabel Label4;
  AutoSizeLabel Label5;
  AutoSizeLabel Label6;
  AutoSizeLabel Label7;
  AutoSizeLabel Label8;
  TscGPCharGlyphButton Start;
  TscGPCharGlyphButton FileAdd;
  TscGPCharGlyphButton FileDel;
  TscGPCharGlyphButton FolderAdd;
  QTableView ListFile;
  QListView ListFolder;
  TscGPCharGlyphButton FolderListClear;
  TscGPCharGlyphButton scGPCharGlyphButton5;
  QProgressBar ProgressBar1;       // file progress
  QProgressBar ProgressBarFolder;  // folder progress
  OpenFileDialog OpenFile;
  FolderBrowserDialog FolderDialog1;
  TMessageDialog MessageDialog1;
  std::unique_ptr<ApplicationHotKey> JvApplicationHotKey1;  // F6; null if not registered
  std::unique_ptr<ApplicationHotKey> JvApplicationHotKey2;  // F7; null if not registered

 public slots:
  void FormCreate();
  void FormShow();
  void Logo_ImageClick();
  void StartClick();
  void FileAddClick();
  void FileDelClick();
  void FolderAddClick();
  void FolderListClearClick();
  void scGPCharGlyphButton5Click();
  void JvApplicationHotKey1HotKey();
  void JvApplicationHotKey2HotKey();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Runs one handler: failures go to the application's failure box, and the views
  // show the handler's changes when it ends, however it ends.
  template <class Handler>
  void Handle(Handler&& handler);

  void SetUpWindow();
  void SetUpButtons();
  void SetUpListFile();
  void SetUpListFolder();
  void SetUpProgressBars();
  void RegisterHotKeys();

  MasterDescription description_;
  SourceFileModel source_files_;
  FolderListModel folders_;
  ProgressBarIndicator folder_progress_;
  ProgressBarIndicator file_progress_;
  LabelCounter folder_counter_;
  LabelCounter file_counter_;
  ViewFlushingNotices notices_;
  QtClipboard clipboard_;
  core::MasterHandlers handlers_;
};

}  // namespace tressel::ui
