// F6 and F7 on a Wayland desktop, through the desktop portal's global shortcuts:
// run by wayland_bed.sh on KWin, keys pressed through KWin's fake-input protocol.
// The same cases as on X11: another program focused gets neither key, a held key
// repeats, a key another program holds leaves the other working, a modal dialog
// does not stop them, and the keys are let go with their objects.
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ui/hotkeys/application_hot_key.h"
#include "ui/hotkeys/background_clipboard.h"
#include "ui/hotkeys/clipboard_text.h"
#include "ui/hotkeys/portal_shortcuts.h"
#include "wayland_test_support.h"

using tressel::ui::ApplicationHotKey;
using tressel::ui::HotKeyCode;
using tressel::ui::PortalShortcuts;
using tressel::ui::QtClipboard;
using tressel::ui::registerApplicationHotKey;

namespace {

constexpr char kF6HolderMode[] = "--f6-holder";

// Another program holding F6 through a portal session of its own.
int RunF6Holder(int argc, char** argv) {
  QApplication application(argc, argv);
  PortalShortcuts session(QDBusConnection::sessionBus(), QStringLiteral("other"));
  session.add(QStringLiteral("other-f6"), QStringLiteral("another program's F6"),
              QStringLiteral("F6"));
  session.start();
  if (!QTest::qWaitFor([] { return shortcutsActive(QStringLiteral("other")); }, kDeadline)) {
    return 2;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  return application.exec();
}

}  // namespace

class WaylandHotKeyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void pressWhileAnotherProgramHasTheFocus();
  void heldKeyFiresForEveryRepeat();
  void firesWhileAModalDialogIsOpen();
  void releasesTheKeysWhenDestroyed();
  void keyHeldByAnotherProgramLeavesTheOtherWorking();
  void readsTheClipboardWhileAnotherProgramHasTheFocus_data();
  void readsTheClipboardWhileAnotherProgramHasTheFocus();
  void readsWhatThisProgramCopied();

 private:
  void registerKeys();

  std::unique_ptr<ApplicationHotKey> m_f6;
  std::unique_ptr<ApplicationHotKey> m_f7;
  std::unique_ptr<QWidget> m_window;
};

void WaylandHotKeyTest::init() {
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
  m_window = std::make_unique<QWidget>();
  m_window->resize(200, 100);
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void WaylandHotKeyTest::registerKeys() {
  m_f6 = registerApplicationHotKey(HotKeyCode::F6, m_window.get());
  m_f7 = registerApplicationHotKey(HotKeyCode::F7, m_window.get());
}

void WaylandHotKeyTest::cleanup() {
  m_f6.reset();
  m_f7.reset();
  m_window.reset();
  // The next case starts with both keys free.
  QVERIFY(QTest::qWaitFor([] { return !ourKeysActive(); }, kDeadline));
}

void WaylandHotKeyTest::pressWhileAnotherProgramHasTheFocus() {
  registerKeys();
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  Helper holder(kFocusHolderMode);
  QVERIFY(holder.ready());
  // F5 is nobody's: it reaches the focused program after the other two had their
  // chance to.
  QVERIFY(
      pressKeys({QString::number(kF6Code), QString::number(kF7Code), QString::number(kF5Code)}));
  QVERIFY(holder.waitForLine("KEY F5"));
  QTRY_COMPARE_WITH_TIMEOUT(f6.size(), 1, kDeadline);
  QTRY_COMPARE_WITH_TIMEOUT(f7.size(), 1, kDeadline);
  QVERIFY(m_f6->registered());
  QVERIFY(m_f7->registered());
  QVERIFY2(!holder.output().contains("KEY F6"), holder.output());
  QVERIFY2(!holder.output().contains("KEY F7"), holder.output());
}

void WaylandHotKeyTest::heldKeyFiresForEveryRepeat() {
  registerKeys();
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  QVERIFY(pressKeys({QStringLiteral("%1:5").arg(kF7Code)}));
  QTRY_COMPARE_WITH_TIMEOUT(f7.size(), 5, kDeadline);
  // A later key proves that no sixth activation was on its way.
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QVERIFY(pressKeys({QString::number(kF6Code)}));
  QTRY_COMPARE_WITH_TIMEOUT(f6.size(), 1, kDeadline);
  QCOMPARE(f7.size(), 5);
}

void WaylandHotKeyTest::firesWhileAModalDialogIsOpen() {
  registerKeys();
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QDialog dialog(m_window.get());
  dialog.setWindowTitle(QStringLiteral("modal"));
  bool pressed = false;
  bool arrived = false;
  QTimer::singleShot(0, &dialog, [&] {
    pressed = pressKeys({QString::number(kF6Code)});
    // Inside the dialog's own event loop: the key arrives there.
    arrived = QTest::qWaitFor([&] { return f6.size() == 1; }, kDeadline);
    dialog.accept();
  });
  dialog.exec();
  QVERIFY(pressed);
  QVERIFY(arrived);
  QCOMPARE(f6.size(), 1);
}

void WaylandHotKeyTest::releasesTheKeysWhenDestroyed() {
  registerKeys();
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));
  m_f6.reset();
  m_f7.reset();
  QVERIFY(QTest::qWaitFor([] { return !ourKeysActive(); }, kDeadline));
  Helper holder(kFocusHolderMode);
  QVERIFY(holder.ready());
  QVERIFY(pressKeys({QString::number(kF6Code)}));
  QVERIFY(holder.waitForLine("KEY F6"));
}

void WaylandHotKeyTest::keyHeldByAnotherProgramLeavesTheOtherWorking() {
  Helper other(kF6HolderMode);
  QVERIFY(other.ready());
  registerKeys();
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  // Which of the two gets F6 is the desktop's to decide (Plasma 5.27 gives it to the
  // later session); F7 is ours whatever it decides.
  QVERIFY(pressKeys({QString::number(kF6Code), QString::number(kF7Code)}));
  QTRY_COMPARE_WITH_TIMEOUT(f7.size(), 1, kDeadline);
  QVERIFY(m_f7->registered());
}

void WaylandHotKeyTest::readsTheClipboardWhileAnotherProgramHasTheFocus_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("formats");
  QTest::addColumn<QByteArray>("text");
  const QByteArray persian("/srv/\xd9\xbe\xd9\x88\xd8\xb4\xd9\x87");
  QTest::newRow("UTF-8") << persian
                         << QStringList{"text/plain;charset=utf-8", "UTF8_STRING", "image/png"}
                         << persian;
  QTest::newRow("text/plain") << QByteArray("/srv/a b\n") << QStringList{"text/plain"}
                              << QByteArray("/srv/a b\n");
  QTest::newRow("another charset")
      << QByteArray("/srv/caf\xe9") << QStringList{"text/plain;charset=ISO-8859-1"}
      << QByteArray("/srv/caf\xc3\xa9");
  // The core cuts at the first NUL; the bytes come as the owner wrote them.
  QTest::newRow("NUL inside") << QByteArray("/srv\0tail", 9) << QStringList{"text/plain"}
                              << QByteArray("/srv\0tail", 9);
  QTest::newRow("no text") << QByteArray("\x89PNG\r\n") << QStringList{"image/png"} << QByteArray();
  // A file manager's Copy: a list of files is no text the user copied.
  QTest::newRow("a file list") << QByteArray("file:///srv/a\r\n")
                               << QStringList{"text/uri-list", "x-special/gnome-copied-files"}
                               << QByteArray();
}

void WaylandHotKeyTest::readsTheClipboardWhileAnotherProgramHasTheFocus() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, formats);
  QFETCH(QByteArray, text);
  QVERIFY(tressel::ui::backgroundClipboardAvailable());
  Helper holder(kFocusHolderMode);
  QVERIFY(holder.ready());
  QtClipboard clipboard;
  // A marker first, so that the case's own data is seen to replace something.
  const std::string marker = std::string("marker ") + QTest::currentDataTag();
  ClipboardOwner markerOwner({"text/plain"}, QByteArray::fromStdString(marker));
  QVERIFY(markerOwner.waitForLine("OWNED"));
  QCOMPARE(clipboard.Text(), marker);
  ClipboardOwner owner(formats, bytes);
  QVERIFY(owner.waitForLine("OWNED"));
  QCOMPARE(QByteArray::fromStdString(clipboard.Text()), text);
}

void WaylandHotKeyTest::readsWhatThisProgramCopied() {
  // A notice's Ctrl+C, then F7: the text is this program's own.
  QtClipboard clipboard;
  m_window->activateWindow();
  QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() != nullptr; }, kDeadline));
  QGuiApplication::clipboard()->setText(QStringLiteral("/srv/own"));
  QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->ownsClipboard(), kDeadline);
  QCOMPARE(clipboard.Text(), std::string("/srv/own"));
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kFocusHolderMode) == 0) {
    return RunFocusHolder(argc, argv);
  }
  if (argc > 1 && std::strcmp(argv[1], kF6HolderMode) == 0) {
    return RunF6Holder(argc, argv);
  }
  QApplication application(argc, argv);
  WaylandHotKeyTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wayland_hot_key_test.moc"
