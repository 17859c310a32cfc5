#pragma once

#include <QObject>
#include <QProgressBar>
#include <QWidget>
#include <memory>
#include <string_view>

#include "core/notices/notices.h"
#include "ui/taskbar/taskbar_progress.h"

namespace tressel::ui {

// What a copy run shows outside the window: the folder bar's progress on the
// taskbar button (red once a copy has failed, gone when the run ends), and, when the
// run ends while the window is not the active one, a desktop notification with the
// closing notice's text. It sits between the handlers and the window's notices,
// which it passes on unchanged.
class RunBeyondWindow final : public QObject, public core::Notices {
 public:
  RunBeyondWindow(QWidget& window, QProgressBar& folder_bar, core::Notices& notices);
  ~RunBeyondWindow() override;

  void runStarted();
  void runEnded();

  // core::Notices
  void ShowError(std::string_view text) override;
  void ShowWarning(std::string_view text) override;
  void ShowMessage(std::string_view text) override;

 private:
  void folderBarMoved();

  QWidget& m_window;
  QProgressBar& m_folderBar;
  core::Notices& m_notices;
  std::unique_ptr<TaskbarProgress> m_taskbar;
  bool m_running = false;
  bool m_progressShown = false;
};

}  // namespace tressel::ui
