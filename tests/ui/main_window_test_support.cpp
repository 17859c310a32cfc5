/*
 * Answers the program's modal dialogs from code, so a UI test can run without a user, and builds
 * the inputs and expected texts such a test compares. While a DialogAnswers object lives, its
 * installed handler sorts each dialog it receives by type, records what it showed and returns a
 * result code. File dialogs are passed to replaceable callbacks, which ChooseFiles and
 * ChooseFolder can supply.
 */
#include "main_window_test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <string>

#include "core/notices/notice_clipboard_text.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/dialogs/notice_box.h"
#include "ui/startup/window_variants.h"

using tressel::ui::MainWindowDescription;
using tressel::ui::NoticeBox;

DialogAnswers::DialogAnswers() {
  // The handler captures this, so the object must stay at the same address until its destructor
  // replaces the handler.
  tressel::ui::setModalAnswerer([this](QDialog& dialog) -> int {
    if (auto* box = qobject_cast<NoticeBox*>(&dialog)) {
      SeenNotice seen;
      seen.title = box->windowTitle();
      if (const auto* text = box->findChild<QLabel*>(QStringLiteral("text"))) {
        seen.text = text->text();
      }
      if (const auto* ok = box->findChild<QPushButton*>(QStringLiteral("ok"))) {
        seen.button = ok->text();
      }
      if (const auto* icon = box->findChild<QLabel*>(QStringLiteral("icon"))) {
        // isHidden() reports only an explicit hide. isVisible() would be false here for every
        // icon, as the box has not been opened yet.
        seen.has_icon = !icon->isHidden() && !icon->pixmap().isNull();
      }
      seen.framed = box->clipboardText();
      notices.push_back(seen);
      if (show_notices) {
        box->open();
        if (!QTest::qWaitForWindowExposed(box)) {
          ++notices_not_shown;
        }
      }
      // Runs after the notice is recorded and before the box is hidden, so with show_notices set
      // the callback can inspect the open box.
      if (during_notice) {
        during_notice(seen);
      }
      box->hide();
      return QDialog::Accepted;
    }
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      if (files->objectName() == QLatin1String("OpenFile")) {
        ++open_file_count;
        // Calling an empty std::function throws, so an unset callback counts as a cancelled
        // dialog.
        return open_file ? open_file(*files) : QDialog::Rejected;
      }
      if (files->objectName() == QLatin1String("FolderDialog1")) {
        ++folder_browser_count;
        return folder_browser ? folder_browser(*files) : QDialog::Rejected;
      }
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      failures.append(box->text());
      return QMessageBox::Ok;
    }
    // Also reached by a QFileDialog with any other object name.
    ++other_dialogs;
    return QDialog::Rejected;
  });
}

DialogAnswers::~DialogAnswers() {
  tressel::ui::setModalAnswerer({});
}

bool EnterFolderWithModuleFile() {
  // Static, so the folder outlives this call and remains valid as the current directory; later
  // calls reuse it.
  static QTemporaryDir folder;
  if (!folder.isValid()) {
    return false;
  }
  QFile module(folder.filePath(QStringLiteral("Tressel.ENU")));
  return module.open(QIODevice::WriteOnly) && QDir::setCurrent(folder.path());
}

QString FramedNotice(const QString& title, std::string_view text, const QString& button) {
  const std::string title_utf8 = title.toStdString();
  const std::string button_utf8 = button.toStdString();
  // Holds a view into button_utf8, which must therefore be a named local that outlives the call
  // below.
  const std::array<std::string_view, 1> captions = {button_utf8};
  return QString::fromStdString(tressel::core::NoticeClipboardText(title_utf8, text, captions));
}

QString ShownText(std::string_view text) {
  // Each carriage return becomes one newline: "a\rb" gives two lines, while "a\r\nb" gains an
  // empty line between them.
  return QString::fromUtf8(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

std::optional<MainWindowDescription> EnglishDescription() {
  const std::optional<tressel::ui::WindowVariants> english =
      tressel::ui::parseLanguageModule(tressel::ui::embeddedModuleBytes());
  if (!english) {
    return std::nullopt;
  }
  return english->mainWindow;
}

std::function<int(QFileDialog&)> ChooseFiles(const QString& folder, const QStringList& names) {
  return [folder, names](QFileDialog& dialog) {
    dialog.setDirectory(folder);
    QStringList quoted;
    for (const QString& name : names) {
      // Names a and b become "a" "b", so one selectFile call carries several names, even ones
      // containing spaces.
      quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    dialog.selectFile(quoted.join(QLatin1Char(' ')));
    return static_cast<int>(QDialog::Accepted);
  };
}

std::function<int(QFileDialog&)> ChooseFolder(const QString& folder) {
  return [folder](QFileDialog& dialog) {
    dialog.selectFile(folder);
    return static_cast<int>(QDialog::Accepted);
  };
}
