#include "ui/dialogs/modal_seam.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace tressel::ui {
namespace {

ModalAnswerer& installedAnswerer() {
  static ModalAnswerer answerer;
  return answerer;
}

QElapsedTimer& modalClosed() {
  static QElapsedTimer closed;
  return closed;
}

}  // namespace

void setModalAnswerer(ModalAnswerer answerer) {
  installedAnswerer() = std::move(answerer);
}

int execModal(QDialog& dialog) {
  // A copy: the answerer may install another one while it runs (a nested notice).
  const ModalAnswerer answerer = installedAnswerer();
  if (answerer) {
    const int result = answerer(dialog);
    modalClosed().start();
    return result;
  }
  const QPointer<QWidget> window = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const int result = dialog.exec();
  modalClosed().start();
  // On X11 the window manager's focus may reach the window while Qt still counts the
  // dialog as modal, and Qt then never takes the window for active: assistive
  // technology would find no active window and nothing focused.
  if (window && window->isVisible() && !window->isActiveWindow()) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
  }
  if (focus && focus->isVisible() && focus->window() == window) {
    focus->setFocus(Qt::OtherFocusReason);
  }
  return result;
}

qint64 sinceModalClosedMs() {
  return modalClosed().isValid() ? modalClosed().elapsed() : -1;
}

}  // namespace tressel::ui
