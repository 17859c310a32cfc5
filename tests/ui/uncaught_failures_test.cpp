/*
 * Checks what a user meets when a handler run through runGuarded throws, and what QtClipboard
 * reads from the clipboard. In the failure cases an answerer given to setModalAnswerer receives
 * the dialog: it either records the dialog's properties without showing it, or runs it for real
 * and drives it with keys. The clipboard cases compare QtClipboard with text set here or by a
 * second process. That process is this same executable, which main turns into a clipboard owner
 * when the mode argument is present.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/listing/job_parts.h"
#include "ui/dialogs/application_title.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/dialogs/uncaught_failures.h"
#include "ui/hotkeys/clipboard_text.h"
#include "ui/startup/qt_translation.h"
#include "x_test_support.h"

using tressel::ui::applicationTitle;
using tressel::ui::QtClipboard;
using tressel::ui::runGuarded;
using tressel::ui::setModalAnswerer;

namespace {

constexpr char kClipboardOwnerMode[] = "--clipboard-owner";

// Another process that owns the clipboard with a given text, as a file manager
// does after "copy path".
int RunClipboardOwner(int argc, char** argv, const char* text) {
  QApplication application(argc, argv);
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
  // Printed after setText, so a parent that waits for this line knows the text has already been
  // set.
  std::printf("READY\n");
  // Standard output is a pipe here and so fully buffered; without the flush the line would stay in
  // this process while exec runs.
  std::fflush(stdout);
  // Ends the helper after a minute if its parent never kills it.
  QTimer::singleShot(60000, &application, &QCoreApplication::quit);
  return application.exec();
}

// What the answerer saw. The count adds up over dialogs, while the other fields hold the latest
// one.
struct SeenBox {
  int count = 0;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool application_modal = false;
};

// Installs an answerer that returns 0 at once instead of running the dialog. It keeps a reference,
// so the SeenBox must outlive its use.
void RecordBoxes(SeenBox& seen) {
  setModalAnswerer([&seen](QDialog& dialog) {
    ++seen.count;
    seen.title = dialog.windowTitle();
    // A dialog of another type leaves text, icon and buttons at their defaults, which the failure
    // case's comparisons then reject.
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = static_cast<int>(box->buttons().size());
    }
    seen.application_modal = dialog.windowModality() == Qt::ApplicationModal;
    return 0;
  });
}

class Emitter : public QObject {
  Q_OBJECT
 signals:
  void fired();
};

}  // namespace

class UncaughtFailuresTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after each case and data row. The answerers capture locals of the case by
  // reference, so they must not stay installed once it returns.
  void cleanup() { setModalAnswerer({}); }
  void failureShowsItsOwnMessageTitledWithTheApplicationTitle_data();
  void failureShowsItsOwnMessageTitledWithTheApplicationTitle();
  void handlerWithoutFailureShowsNothing();
  void programCarriesOnAfterAFailureInASlot();
  void realBoxClosesWithEnter();
  void ctrlCCopiesTheBoxFramedLikeANotice_data();
  void ctrlCCopiesTheBoxFramedLikeANotice();
  void clipboardReadsOwnText_data();
  void clipboardReadsOwnText();
  void clipboardReadsAnotherProgramsText();
  void clipboardWithoutTextReadsEmpty();
};

// Column "which" picks the type thrown: 0 a ClipboardError, 1 a std::runtime_error carrying
// "message", 2 an int. For 0 and 2 the message column is not thrown. The rows expect a full stop
// to be added unless the text already ends with one or with a parenthesis: "Unable to insert a
// line" gains one, "failed (code 5)" does not.
void UncaughtFailuresTest::failureShowsItsOwnMessageTitledWithTheApplicationTitle_data() {
  QTest::addColumn<int>("which");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("clipboard") << 0 << "Cannot open clipboard: Access is denied"
                             << "Cannot open clipboard: Access is denied.";
  QTest::newRow("list refuses a line") << 1 << "Unable to insert a line"
                                       << "Unable to insert a line.";
  QTest::newRow("markup stays text") << 1 << "<b>bold</b> & more"
                                     << "<b>bold</b> & more.";
  QTest::newRow("ends with a full stop") << 1 << "Stream write error."
                                         << "Stream write error.";
  QTest::newRow("ends with a parenthesis") << 1 << "failed (code 5)"
                                           << "failed (code 5)";
  QTest::newRow("not a std::exception") << 2 << "Unknown failure"
                                        << "Unknown failure.";
}

void UncaughtFailuresTest::failureShowsItsOwnMessageTitledWithTheApplicationTitle() {
  QFETCH(int, which);
  QFETCH(QString, message);
  QFETCH(QString, shown);
  SeenBox seen;
  RecordBoxes(seen);
  // Stays false only if the throw really left the handler, which shows that the case tested a
  // failure.
  bool ran_past_failure = false;
  runGuarded([&] {
    switch (which) {
      case 0:
        throw tressel::core::ClipboardError("Access is denied");
      case 1:
        throw std::runtime_error(message.toStdString());
      default:
        // An int has no what(), so the box must fall back on a fixed text.
        throw 42;
    }
    ran_past_failure = true;
  });
  QVERIFY(!ran_past_failure);
  QCOMPARE(seen.count, 1);
  // Pins the title to a literal; otherwise the next comparison would also pass with two equally
  // wrong titles.
  QCOMPARE(applicationTitle(), QStringLiteral("uncaught_failures_test"));
  QCOMPARE(seen.title, applicationTitle());
  QCOMPARE(seen.text, shown);
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, 1);
  QVERIFY(seen.application_modal);
}

void UncaughtFailuresTest::handlerWithoutFailureShowsNothing() {
  SeenBox seen;
  RecordBoxes(seen);
  int runs = 0;
  runGuarded([&] { ++runs; });
  QCOMPARE(runs, 1);
  QCOMPARE(seen.count, 0);
}

// The exception has to stop inside the slot, since Qt does not support throwing through signal
// delivery. The first emit counts 1 and throws, the second counts 2 and returns normally, so two
// runs leave one box.
void UncaughtFailuresTest::programCarriesOnAfterAFailureInASlot() {
  SeenBox seen;
  RecordBoxes(seen);
  Emitter emitter;
  int handled = 0;
  // Sender and receiver share a thread, so each emit runs the handler before it returns. The
  // connection ends with the local emitter, before the captured references go stale.
  connect(&emitter, &Emitter::fired, this, [&] {
    runGuarded([&] {
      ++handled;
      if (handled == 1) {
        throw std::runtime_error("first press fails");
      }
    });
  });
  emit emitter.fired();
  emit emitter.fired();
  QCOMPARE(handled, 2);
  QCOMPARE(seen.count, 1);
  QCOMPARE(seen.text, QStringLiteral("first press fails."));
}

void UncaughtFailuresTest::realBoxClosesWithEnter() {
  bool closed_by_key = false;
  setModalAnswerer([&](QDialog& dialog) {
    // Queued before exec, so it runs inside the dialog's own event loop, once the box is open.
    QTimer::singleShot(0, &dialog, [&] {
      if (QTest::qWaitForWindowActive(&dialog)) {
        QTest::keyClick(&dialog, Qt::Key_Return);
        // keyClick delivers the key synchronously, so the box must be hidden by now if Enter
        // closed it.
        closed_by_key = !dialog.isVisible();
      }
    });
    // Keeps a box that ignores the key from hanging the run; closed_by_key then stays false and
    // the case fails.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-2); });
    return dialog.exec();
  });
  runGuarded([] { throw std::runtime_error("shown for real"); });
  QVERIFY(closed_by_key);
}

void UncaughtFailuresTest::ctrlCCopiesTheBoxFramedLikeANotice_data() {
  QTest::addColumn<QString>("language");  // of the windows, which Qt's buttons follow
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("copied");  // empty: nothing copied, no beep
  const QString message =
      QStringLiteral(u"Cannot create file \"/media/cd/پوشه/Tressel.ENU\". Read-only file system");
  QTest::newRow("English, Ctrl+C")
      << "en-US"
      << "ctrl+c" << message
      << QStringLiteral(
             u"---------------------------\r\n"
             u"uncaught_failures_test\r\n"
             u"---------------------------\r\n"
             u"Cannot create file \"/media/cd/پوشه/Tressel.ENU\". Read-only file system.\r\n"
             u"---------------------------\r\n"
             u"OK   \r\n"
             u"---------------------------\r\n");
  // Only the button's label follows the language; title and message stay as they are.
  QTest::newRow("Persian, Ctrl+C") << "fa"
                                   << "ctrl+c" << QStringLiteral("Stream write error")
                                   << QStringLiteral(
                                          u"---------------------------\r\n"
                                          u"uncaught_failures_test\r\n"
                                          u"---------------------------\r\n"
                                          u"Stream write error.\r\n"
                                          u"---------------------------\r\n"
                                          u"تأیید   \r\n"
                                          u"---------------------------\r\n");
  QTest::newRow("Ctrl+Shift+C copies nothing") << "en-US"
                                               << "ctrl+shift+c" << message << QString();
}

void UncaughtFailuresTest::ctrlCCopiesTheBoxFramedLikeANotice() {
  QFETCH(QString, language);
  QFETCH(QString, keys);
  QFETCH(QString, message);
  QFETCH(QString, copied);
  // Must be in place before the box is built and stay alive while it is shown, because the
  // button's label comes from it.
  const tressel::ui::QtTranslation translation(language);
  // A known marker, so that an untouched clipboard can be told from one that was overwritten.
  const QString before = QStringLiteral("before");
  QGuiApplication::clipboard()->setText(before);
  XBellWatch bells;
  QVERIFY(bells.valid());
  // Stays -1 when the timer's lambda leaves early, which matches neither expected count, 0 or 1.
  int bells_after_key = -1;
  QString clipboard_after_key;
  bool still_open = false;
  setModalAnswerer([&](QDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&] {
      if (!QTest::qWaitForWindowActive(&dialog) || !Xdotool({QStringLiteral("key"), keys})) {
        return;
      }
      if (copied.isEmpty()) {
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
        // unwanted copy or beep time to appear.
        QTest::qWait(300);
      } else {
        // On failure this macro returns from the lambda alone. The dialog is then closed by the
        // ten-second timer, not by accept.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
        QTRY_COMPARE(bells.Count(), 1);
      }
      bells_after_key = bells.Count();
      clipboard_after_key = QGuiApplication::clipboard()->text();
      // Read before accept, which hides the dialog itself.
      still_open = dialog.isVisible();
      dialog.accept();
    });
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-2); });
    return dialog.exec();
  });
  runGuarded([&] { throw std::runtime_error(message.toStdString()); });
  QVERIFY(still_open);  // Ctrl+C does not close the box
  QCOMPARE(clipboard_after_key, copied.isEmpty() ? before : copied);
  QCOMPARE(bells_after_key, copied.isEmpty() ? 0 : 1);
}

void UncaughtFailuresTest::clipboardReadsOwnText_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("path") << "/home/user/Work";
  // The leading blank and the trailing line break must come back untrimmed.
  QTest::newRow("Persian, blanks, line break") << QStringLiteral(u" /خانه/پوشه من\r\n");
  QTest::newRow("quotes") << "\"/tmp/a b\"";
}

void UncaughtFailuresTest::clipboardReadsOwnText() {
  QFETCH(QString, text);
  QGuiApplication::clipboard()->setText(text);
  QtClipboard clipboard;
  QCOMPARE(QString::fromStdString(clipboard.Text()), text);
  // Compares the raw UTF-8 bytes, which the decoded comparison above could blur by replacing
  // invalid ones.
  QCOMPARE(clipboard.Text(), text.toStdString());
}

void UncaughtFailuresTest::clipboardReadsAnotherProgramsText() {
  const QString text = QStringLiteral(u"/tmp/پوشه دیگر/x");
  QProcess owner;
  // The text must directly follow the mode argument, where main looks for it.
  owner.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(kClipboardOwnerMode), text, QStringLiteral("-platform"),
               QStringLiteral("xcb")});
  QVERIFY(owner.waitForStarted());
  // Accumulated: the macro evaluates its condition once more after success.
  QByteArray output;
  QTRY_VERIFY_WITH_TIMEOUT((output += owner.readAllStandardOutput()).contains("READY") ||
                               owner.state() != QProcess::Running,
                           15000);
  // The wait also ends when the helper exits early; this tells that apart from READY.
  QVERIFY(owner.state() == QProcess::Running);
  QtClipboard clipboard;
  // Retried, as news of the other process's ownership can arrive here after its READY.
  QTRY_COMPARE(QString::fromStdString(clipboard.Text()), text);
  owner.kill();
  owner.waitForFinished();
}

void UncaughtFailuresTest::clipboardWithoutTextReadsEmpty() {
  // Gives clear something to remove, so the empty result does not come from a clipboard that was
  // empty anyway.
  QGuiApplication::clipboard()->setText(QStringLiteral("something"));
  QGuiApplication::clipboard()->clear();
  QtClipboard clipboard;
  QCOMPARE(clipboard.Text(), std::string());
}

int main(int argc, char** argv) {
  // Runs before any QApplication exists, because the owner creates its own. The bound i + 1 < argc
  // guarantees a text after the mode: as the last argument, the mode is ignored and the tests run.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], kClipboardOwnerMode) == 0) {
      return RunClipboardOwner(argc, argv, argv[i + 1]);
    }
  }
  QApplication application(argc, argv);
  UncaughtFailuresTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "uncaught_failures_test.moc"
