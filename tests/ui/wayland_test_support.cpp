/*
 * Runs helper processes and asks the session bus on behalf of the Wayland tests. A Helper starts
 * its child on construction, hands it all its input at once, then gathers its standard output in
 * m_output, which waitForLine and output both extend and never clear. RunFocusHolder is the
 * child's side of that exchange, printing the lines a Helper waits for.
 */
#include "wayland_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "ui/hotkeys/portal_shortcuts.h"

namespace {

// A window of another process that takes the focus and reports every key it gets.
class KeyReporter : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    std::printf("KEY %s\n", QKeySequence(event->key()).toString().toUtf8().constData());
    // Standard output into a pipe is block-buffered, so an unflushed line would not reach the
    // waiting test.
    std::fflush(stdout);
  }
};

}  // namespace

bool shortcutsActive(const QString& component) {
  const QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/") + component,
      QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("isActive"));
  const QDBusReply<bool> active = QDBusConnection::sessionBus().call(call);
  // An error reply, such as for an unknown component, counts as inactive.
  return active.isValid() && active.value();
}

bool ourKeysActive() {
  return shortcutsActive(QString::fromLatin1(tressel::ui::PortalShortcuts::kSessionToken));
}

bool pressKeys(const QStringList& codes) {
  QProcess keys;
  keys.start(QStringLiteral(TRESSEL_WAYLAND_FAKE_KEYS), codes);
  // A program that fails to start also makes waitForFinished return false.
  return keys.waitForFinished(kDeadline) && keys.exitStatus() == QProcess::NormalExit &&
         keys.exitCode() == 0;
}

int RunFocusHolder(int argc, char** argv) {
  QApplication application(argc, argv);
  KeyReporter window;
  window.setWindowTitle(QStringLiteral("focus holder"));
  window.resize(200, 100);
  window.show();
  // Exiting before READY ends the parent's wait early, since waitForLine also stops when the
  // process does.
  if (!QTest::qWaitForWindowActive(&window, kDeadline)) {
    return 2;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  return application.exec();
}

Helper::Helper(const char* mode)
    : Helper(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)}) {}

Helper::Helper(const QString& program, const QStringList& arguments, const QByteArray& input) {
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start(program, arguments);
  m_process.write(input);
  // Closes only after the pending input is written; the child then sees end of input.
  m_process.closeWriteChannel();
}

Helper::~Helper() {
  m_process.kill();
  m_process.waitForFinished(kDeadline);
}

bool Helper::waitForLine(const QByteArray& line) {
  return QTest::qWaitFor(
             [&] {
               m_output += m_process.readAllStandardOutput();
               // The newline keeps a half-received line from matching: "KEY F1" is not found in
               // "KEY F12". Lines gathered earlier still count.
               return m_output.contains(line + '\n') || m_process.state() == QProcess::NotRunning;
             },
             kDeadline) &&
         m_output.contains(line + '\n');
}

QByteArray Helper::output() {
  m_output += m_process.readAllStandardOutput();
  return m_output;
}

ClipboardOwner::ClipboardOwner(const QStringList& formats, const QByteArray& bytes)
    : Helper(QStringLiteral(TRESSEL_WAYLAND_CLIPBOARD_OWNER), formats, bytes) {}
