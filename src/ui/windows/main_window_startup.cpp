// The main window's handlers of start-up and of the About window: the version in
// the caption and the module step when the window is created, the About button,
// the publisher's logo.
#include <QDesktopServices>
#include <QUrl>
#include <stdexcept>

#include "core/startup/publisher.h"
#include "core/startup/version_text.h"
#include "core/startup/web_address.h"
#include "ui/startup/first_start.h"
#include "ui/windows/about_window.h"
#include "ui/windows/main_window.h"

namespace tressel::ui {

void MainWindow::onWindowCreated() {
  // A failure here leaves the handler for the application's failure box; the rest
  // of the handler is skipped and the program runs on.
  setWindowTitle(windowTitle() + QStringLiteral("  ") +
                 QString::fromStdString(core::FileVersionText()));
  if (writeModuleOnFirstStart()) {
    // This copy is about to end. It lets go of F6 and F7 before it starts the new
    // copy, which would otherwise find them still held and never get them.
    releaseHotKeys();
    restartAndQuit();
  }
}

void MainWindow::releaseHotKeys() {
  m_folderHotKey.reset();
  m_appendHotKey.reset();
}

void MainWindow::onAboutClicked() {
  // The About window belongs to the main window; there is only ever the one.
  if (auto* about = findChild<AboutWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
    about->showAndRaise();
  }
}

void MainWindow::onLogoClicked() {
  // The system's handler for web addresses opens it; no shell reads it, and the
  // result is not looked at.
  const std::string address = core::QuotesEscaped(core::kPublisherUrl);
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

}  // namespace tressel::ui
