/*
 * Checks global hot keys on a live X11 display: Xdotool presses the keys, and QSignalSpy counts
 * the hotKey signals that arrive through the event loop. init() and cleanup() give each test a
 * fresh window with F6 and F7 registered, so a test that needs a key free must first drop that
 * registration. The program is also its own helper: main() looks for a mode argument before Qt
 * Test starts, and then runs a window that takes the focus or a one-line offscreen probe. Where a
 * key must stay silent, another key is sent that must get through.
 */
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/dialogs/modal_seam.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/hotkeys/application_hot_key.h"
#include "x_test_support.h"

using tressel::ui::ApplicationHotKey;
using tressel::ui::HotKeyCode;
using tressel::ui::registerApplicationHotKey;
using tressel::ui::setModalAnswerer;

namespace {

constexpr char kFocusHolderMode[] = "--focus-holder";
constexpr char kOffscreenProbeMode[] = "--offscreen-probe";

// Counts the key presses of one key code that reach this program on a root window,
// before the hot key's own filter takes them.
class RootKeyPressCounter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == "xcb_generic_event_t") {
      const auto* event = static_cast<const xcb_generic_event_t*>(message);
      // The top bit of response_type marks events sent by a client, so it is masked off before the
      // comparison. The type alone decides, so a test must send only the key it wants counted
      // while this filter is installed.
      if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
        ++presses;
      }
    }
    // False passes the event on, so counting does not stop the hot key from firing.
    return false;
  }
  int presses = 0;
};

// Counts the key presses a widget receives.
class KeyPressCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      ++presses;
    }
    // The base class returns false, so the widget still handles the key after it has been counted.
    return QObject::eventFilter(watched, event);
  }
  int presses = 0;
};

// A window of another process that takes the focus and reports every key it gets.
class KeyReporter : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // key() names the key and not the typed character: pressing "a" gives Qt::Key_A and the line
    // "KEY A", which is what the parent process looks for.
    std::printf("KEY %s\n", QKeySequence(event->key()).toString().toUtf8().constData());
    // Standard output is a pipe here and would be buffered, so without the flush the parent would
    // wait for text that is still held back.
    std::fflush(stdout);
  }
};

// Body of the helper process. READY goes out only once the window is active, so a parent that has
// read it can send keys at once. Exit code 2 means the window did not get the focus.
int RunFocusHolder(int argc, char** argv) {
  QApplication application(argc, argv);
  KeyReporter window;
  window.setWindowTitle(QStringLiteral("focus holder"));
  window.resize(200, 100);
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) {
    return 2;
  }
  std::printf("READY\n");
  std::fflush(stdout);
  // Ends the helper after a minute if the parent does not kill it first.
  QTimer::singleShot(60000, &application, &QCoreApplication::quit);
  return application.exec();
}

// Reports through standard output and returns without running an event loop. f6 is declared after
// the application object and is therefore destroyed before it.
int RunOffscreenProbe(int argc, char** argv) {
  QApplication application(argc, argv);
  const auto f6 = registerApplicationHotKey(HotKeyCode::F6, nullptr);
  std::printf("registered=%d platform=%s\n", f6->registered() ? 1 : 0,
              qPrintable(QGuiApplication::platformName()));
  return 0;
}

}  // namespace

class ApplicationHotKeyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void bothKeysRegisterOnX11();
  void pressWhileAnotherProgramHasTheFocus();
  void pressWhileOwnWindowHasTheFocus();
  void heldKeyFiresForEveryRepeat();
  void firesWithLocksOn_data();
  void firesWithLocksOn();
  void keyHeldByAnotherClientStaysSilent_data();
  void keyHeldByAnotherClientStaysSilent();
  void releasesTheKeyWhenDestroyed();
  void firesWhileANoticeIsOpenAndFromInsideAHandlersNotice();
  void offscreenPlatformRegistersNothing();

 private:
  // Both hot keys have two owners: these pointers and the parent window. They must be reset before
  // the window is deleted, or the window would delete them first and leave the pointers dangling.
  std::unique_ptr<ApplicationHotKey> m_f6;
  std::unique_ptr<ApplicationHotKey> m_f7;
  QWidget* m_window = nullptr;
};

// Runs before each test function and each data row. The window is the parent of both hot keys, so
// it has to exist first.
void ApplicationHotKeyTest::init() {
  m_window = new QWidget;
  m_window->resize(200, 100);
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window));
  m_f6 = registerApplicationHotKey(HotKeyCode::F6, m_window);
  m_f7 = registerApplicationHotKey(HotKeyCode::F7, m_window);
}

void ApplicationHotKeyTest::cleanup() {
  // The answerer installed by the notice test holds references to that test's local variables.
  // Clearing it here also covers a test that returned early from a failed check.
  setModalAnswerer({});
  m_f6.reset();
  m_f7.reset();
  delete m_window;
  m_window = nullptr;
}

void ApplicationHotKeyTest::bothKeysRegisterOnX11() {
  // The platform is pinned first, because on another one registered() can be false without any
  // other client holding the key.
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  QVERIFY(m_f6->registered());
  QCOMPARE(m_f6->key(), HotKeyCode::F6);
  QVERIFY(m_f7->registered());
  QCOMPARE(m_f7->key(), HotKeyCode::F7);
  QCOMPARE(m_f6->parent(), m_window);
}

void ApplicationHotKeyTest::pressWhileAnotherProgramHasTheFocus() {
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  QProcess holder;
  holder.setProcessChannelMode(QProcess::SeparateChannels);
  // Starts this same executable again. The mode word is for main(), and "-platform xcb" is taken
  // by the helper's QApplication.
  holder.start(
      QCoreApplication::applicationFilePath(),
      {QString::fromLatin1(kFocusHolderMode), QStringLiteral("-platform"), QStringLiteral("xcb")});
  QVERIFY(holder.waitForStarted());
  QString output;
  // The condition is evaluated again on each poll, and each time it appends what has arrived
  // since. READY is therefore found even if the pipe delivers it in two pieces.
  QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(holder.readAllStandardOutput()))
                               .contains(QLatin1String("READY")),
                           15000);
  // The other program has the focus now, and it does get ordinary keys.
  QTRY_VERIFY(QGuiApplication::focusWindow() == nullptr);
  // Shows that the helper really reports keys. Without this, the missing F6 and F7 lines at the
  // end would prove nothing.
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("a")}));
  QTRY_VERIFY((output += QString::fromUtf8(holder.readAllStandardOutput()))
                  .contains(QLatin1String("KEY A")));

  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F6")}));
  QTRY_COMPARE(f6.count(), 1);
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F7")}));
  QTRY_COMPARE(f7.count(), 1);
  // A second press shows that the hot key stays active after it has fired.
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F7")}));
  QTRY_COMPARE(f7.count(), 2);
  // Leaves time for a stray F6 signal, or for a late line from the helper, before both are ruled
  // out.
  QTest::qWait(200);
  QCOMPARE(f6.count(), 1);
  // The other program never sees the hot keys.
  output += QString::fromUtf8(holder.readAllStandardOutput());
  QVERIFY2(!output.contains(QLatin1String("KEY F6")), qPrintable(output));
  QVERIFY2(!output.contains(QLatin1String("KEY F7")), qPrintable(output));
  // The helper would otherwise run on until its one-minute timer.
  holder.kill();
  holder.waitForFinished();
}

void ApplicationHotKeyTest::pressWhileOwnWindowHasTheFocus() {
  auto* edit = new QLineEdit(m_window);
  edit->show();
  m_window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_window));
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  KeyPressCounter keys;
  // Installed on the line edit itself, since that is the widget with the focus and the one that
  // would get F6 if the hot key let it through.
  edit->installEventFilter(&keys);
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  // An ordinary key reaches the focused widget, so the count below could fail.
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("a")}));
  QTRY_COMPARE(keys.presses, 1);
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F6")}));
  QTRY_COMPARE(f6.count(), 1);
  QTest::qWait(200);
  // Still 1, from the "a": F6 fired the hot key and did not reach the line edit.
  QCOMPARE(keys.presses, 1);
  QCOMPARE(edit->text(), QStringLiteral("a"));
}

void ApplicationHotKeyTest::heldKeyFiresForEveryRepeat() {
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  RootKeyPressCounter counter;
  // Qt runs the filter installed last first. The hot keys were registered in init(), so this one
  // sees a press before they can take it.
  QCoreApplication::instance()->installNativeEventFilter(&counter);
  // Held past the keyboard's repeat delay: the server sends key repeats.
  QVERIFY(Xdotool({QStringLiteral("keydown"), QStringLiteral("F6"), QStringLiteral("sleep"),
                   QStringLiteral("1.5"), QStringLiteral("keyup"), QStringLiteral("F6")}));
  QTest::qWait(300);
  // Stops the count before it is compared, so that both sides refer to the same presses.
  QCoreApplication::instance()->removeNativeEventFilter(&counter);
  qInfo("key presses while held: %d", counter.presses);
  // With key repeat off, a held key gives a single press and the comparison below would pass
  // without testing repeats.
  QVERIFY2(counter.presses >= 3, qPrintable(QString::number(counter.presses)));
  // Each press is reported through the event loop, a moment after the filter saw it.
  QTRY_COMPARE(f6.count(), counter.presses);
}

// An X key grab matches an exact modifier state, so F6 with Num Lock on is a different combination
// from plain F6. The rows cover the four states the two locks can have.
void ApplicationHotKeyTest::firesWithLocksOn_data() {
  QTest::addColumn<bool>("num_lock");
  QTest::addColumn<bool>("caps_lock");
  QTest::newRow("no lock") << false << false;
  QTest::newRow("Num Lock") << true << false;
  QTest::newRow("Caps Lock") << false << true;
  QTest::newRow("Num Lock and Caps Lock") << true << true;
}

void ApplicationHotKeyTest::firesWithLocksOn() {
  QFETCH(bool, num_lock);
  QFETCH(bool, caps_lock);
  const unsigned num_mask = numLockMask();
  // With a mask of 0 the Num Lock rows would expect the same state as the rows without it and
  // prove nothing.
  QVERIFY(num_mask != 0);
  // The lock keys toggle. Starting with a lock already on, the press below would switch it off.
  QCOMPARE(ModifierState() & (num_mask | XCB_MOD_MASK_LOCK), 0u);
  if (num_lock) {
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
  }
  if (caps_lock) {
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
  }
  // Example: if Num Lock sits on bit 16, Caps Lock being bit 2, the four rows expect 0, 16, 2 and
  // 18.
  const unsigned expected =
      (num_lock ? num_mask : 0u) | (caps_lock ? unsigned(XCB_MOD_MASK_LOCK) : 0u);
  QTRY_COMPARE(ModifierState() & (num_mask | XCB_MOD_MASK_LOCK), expected);

  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  // The result is kept and checked at the end. A failing QVERIFY here would return at once and
  // leave the locks on for the next test.
  const bool sent = Xdotool({QStringLiteral("key"), QStringLiteral("F6")}) &&
                    Xdotool({QStringLiteral("key"), QStringLiteral("F7")});
  // F7 follows F6: once it is in, a second F6 would be too.
  (void)QTest::qWaitFor([&] { return f6.count() >= 1 && f7.count() >= 1; });
  const int f6_count = f6.count();
  const int f7_count = f7.count();
  // Back to no locks for the next test, whatever happened.
  if (num_lock) {
    // A second press of the same key toggles the lock back off.
    Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
  }
  if (caps_lock) {
    Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")});
  }
  QTRY_COMPARE(ModifierState() & (num_mask | XCB_MOD_MASK_LOCK), 0u);
  QVERIFY(sent);
  QCOMPARE(f6_count, 1);
  QCOMPARE(f7_count, 1);
}

void ApplicationHotKeyTest::keyHeldByAnotherClientStaysSilent_data() {
  QTest::addColumn<bool>("with_num_lock");
  QTest::newRow("the key alone") << false;
  QTest::newRow("only its Num Lock variant") << true;
}

void ApplicationHotKeyTest::keyHeldByAnotherClientStaysSilent() {
  QFETCH(bool, with_num_lock);
  // The test's own registration has to go first, or the other client's grab would be refused.
  m_f6.reset();
  // Held until the test returns. In the Num Lock row, plain F6 is still free, so this row shows
  // that one taken variant is enough to make the whole registration fail.
  const ForeignKeyGrab other("F6", with_num_lock ? numLockMask() : 0u);
  QVERIFY(other.granted());
  m_f6 = registerApplicationHotKey(HotKeyCode::F6, m_window);
  QVERIFY(!m_f6->registered());
  QVERIFY(m_f7->registered());
  QSignalSpy f6(m_f6.get(), &ApplicationHotKey::hotKey);
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F6")}));
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F7")}));
  // F7 was sent after F6, so once it has arrived a signal for F6 would be due as well.
  QTRY_COMPARE(f7.count(), 1);
  QTest::qWait(200);
  QCOMPARE(f6.count(), 0);
  // A failed registration keeps nothing: the plain key stays free for others.
  if (with_num_lock) {
    // Possible only in this row, because in the other one the foreign client itself holds plain
    // F6.
    const ForeignKeyGrab plain("F6", 0);
    QVERIFY(plain.granted());
  }
}

void ApplicationHotKeyTest::releasesTheKeyWhenDestroyed() {
  {
    const ForeignKeyGrab while_held("F6", 0);
    // Shows that ForeignKeyGrab is refused while the key is taken, which gives the granted results
    // below their meaning.
    QVERIFY(!while_held.granted());
  }
  m_f6.reset();
  // The same four lock states as in firesWithLocksOn(). Each grab ends with its pass through the
  // loop, and a failure prints the modifier mask that was still held.
  for (const unsigned modifiers :
       {0u, numLockMask(), unsigned(XCB_MOD_MASK_LOCK), numLockMask() | XCB_MOD_MASK_LOCK}) {
    const ForeignKeyGrab after("F6", modifiers);
    QVERIFY2(after.granted(), qPrintable(QString::number(modifiers)));
  }
}

void ApplicationHotKeyTest::firesWhileANoticeIsOpenAndFromInsideAHandlersNotice() {
  // The F6 handler raises a notice (as a failed listing does); F7 is pressed while
  // that notice is open and must run at once, inside the notice's loop.
  tressel::ui::NoticeDialog notices(m_window);
  // -1 means the code inside the notice did not get as far as reading the count, unlike 0, which
  // would mean that no F7 signal came.
  int f7_during_notice = -1;
  int notices_opened = 0;
  QSignalSpy f7(m_f7.get(), &ApplicationHotKey::hotKey);
  setModalAnswerer([&](QDialog& dialog) {
    ++notices_opened;
    // Queued before exec(), so it runs inside the dialog's own loop. A failed check in this lambda
    // leaves only the lambda: f7_during_notice stays -1 and the last comparison fails.
    QTimer::singleShot(0, &dialog, [&] {
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      Xdotool({QStringLiteral("key"), QStringLiteral("F7")});
      QTRY_COMPARE_WITH_TIMEOUT(f7.count(), 1, 5000);
      f7_during_notice = f7.count();
      dialog.accept();
    });
    // Closes the dialog after ten seconds if the step above gave up, since exec() would otherwise
    // block the test.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-2); });
    return dialog.exec();
  });
  int f6_handled = 0;
  connect(m_f6.get(), &ApplicationHotKey::hotKey, this, [&] {
    ++f6_handled;
    notices.ShowError("listing failed");
  });
  QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("F6")}));
  // The F6 handler runs inside this wait and blocks in the notice's loop. When the wait goes on,
  // the notice has closed, so f7_during_notice can be compared without polling.
  QTRY_COMPARE(notices_opened, 1);
  QTRY_COMPARE(f6_handled, 1);
  QCOMPARE(f7_during_notice, 1);
}

void ApplicationHotKeyTest::offscreenPlatformRegistersNothing() {
  QProcess probe;
  // A separate process is needed because the platform is fixed once QApplication has been created.
  probe.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(kOffscreenProbeMode), QStringLiteral("-platform"),
               QStringLiteral("offscreen")});
  QVERIFY(probe.waitForFinished(30000));
  QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
  QCOMPARE(probe.exitCode(), 0);
  QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
           QStringLiteral("registered=0 platform=offscreen"));
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The modes are handled before qExec(), which would reject them as unknown options, and before
    // the test's own QApplication is created.
    if (std::strcmp(argv[i], kFocusHolderMode) == 0) {
      return RunFocusHolder(argc, argv);
    }
    if (std::strcmp(argv[i], kOffscreenProbeMode) == 0) {
      return RunOffscreenProbe(argc, argv);
    }
  }
  QApplication application(argc, argv);
  ApplicationHotKeyTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_hot_key_test.moc"
