#include "ui/dialogs/uncaught_failures.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "core/startup/failure_message.h"
#include "ui/dialogs/application_title.h"
#include "ui/dialogs/copy_shortcut.h"
#include "ui/dialogs/modal_seam.h"

namespace tressel::ui {

void showUncaughtFailure(const std::exception& failure) {
  // The title is the application title: the executable's file name up to its first
  // dot, its first letter kept and the rest in lower case (applicationTitle).
  // The box follows the application's direction, like any box of the application
  // object, and belongs to the window the user is working in, if any.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) {
    owner = QApplication::activeWindow();
  }
  // Like the platform's own failure box, it ends the message with a full stop.
  QMessageBox box(QMessageBox::Critical, applicationTitle(),
                  QString::fromStdString(core::WithFullStop(failure.what())), QMessageBox::Ok,
                  owner);
  // The message is the failure's own text, never markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // The platform's error box copies its content with Ctrl+C, framed like a
  // notice's.
  QStringList captions;
  for (const QAbstractButton* button : box.buttons()) {
    captions.append(captionWithoutMnemonic(button->text()));
  }
  addCopyShortcut(box, framedBoxText(box.windowTitle(), box.text(), captions));
  execModal(box);
}

}  // namespace tressel::ui
