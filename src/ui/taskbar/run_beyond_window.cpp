#include "ui/taskbar/run_beyond_window.h"

#include <QApplication>
#include <QString>

#include "ui/taskbar/run_end_notification.h"

namespace tressel::ui {

RunBeyondWindow::RunBeyondWindow(QWidget& window, QProgressBar& folder_bar, core::Notices& notices)
    : m_window(window), m_folderBar(folder_bar), m_notices(notices) {
  connect(&m_folderBar, &QProgressBar::valueChanged, this, &RunBeyondWindow::folderBarMoved);
}

RunBeyondWindow::~RunBeyondWindow() = default;

void RunBeyondWindow::runStarted() {
  m_running = true;
  if (!m_taskbar) {
    // Made once the window has its native window, which the button belongs to.
    m_taskbar = TaskbarProgress::create(m_window);
  }
}

void RunBeyondWindow::runEnded() {
  m_running = false;
  m_progressShown = false;
  if (m_taskbar) {
    m_taskbar->clear();
  }
}

void RunBeyondWindow::folderBarMoved() {
  if (!m_running || !m_taskbar) {
    return;
  }
  // From the first folder reached on: a run refused at its start shows nothing.
  if (m_folderBar.value() <= m_folderBar.minimum()) {
    return;
  }
  const int span = m_folderBar.maximum() - m_folderBar.minimum();
  m_progressShown = true;
  m_taskbar->show(span > 0 ? static_cast<double>(m_folderBar.value() - m_folderBar.minimum()) / span
                           : 0.0);
}

void RunBeyondWindow::ShowError(std::string_view text) {
  // Once the run copies, an error notice is a copy that failed.
  if (m_running && m_progressShown && m_taskbar) {
    m_taskbar->showFailed();
  }
  m_notices.ShowError(text);
}

void RunBeyondWindow::ShowWarning(std::string_view text) {
  m_notices.ShowWarning(text);
}

void RunBeyondWindow::ShowMessage(std::string_view text) {
  // Within a run the plain notice is the closing one: the run has ended.
  if (m_running) {
    if (m_taskbar) {
      m_taskbar->clear();
    }
    // Asked before the notice opens, which takes the focus itself.
    if (!m_window.isActiveWindow()) {
      QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      announceRunEnd(m_window, shown);
    }
  }
  m_notices.ShowMessage(text);
}

}  // namespace tressel::ui
