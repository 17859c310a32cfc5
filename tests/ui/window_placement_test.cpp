// Where the windows first appear under a window manager that frames them: the main
// window and every notice centred on the screen by their frames, the About window
// centred over the main window's frame by its own. The test runs a small window
// manager on its X server (Openbox: a title bar and thin borders, frames placed as
// ICCCM says), so that a window placed by its client area instead of its frame is
// off by half the title bar.
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <memory>

#include "core/geometry/about_placement.h"
#include "core/notices/notice_texts.h"
#include "main_window_test_support.h"
#include "ui/windows/about_description.h"
#include "ui/windows/about_window.h"
#include "ui/windows/frame_extents.h"
#include "ui/windows/main_window.h"
#include "ui/windows/screen_rect_of.h"
#include "ui/x11/xcb_reply.h"

using tressel::ui::AboutWindow;
using tressel::ui::MainWindow;
using tressel::ui::persianMainWindowDescription;
using tressel::ui::XcbReply;

namespace {

// True once a window manager runs on this X server (it names its check window on
// the root window).
bool WindowManagerRuns() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
  if (!atom) {
    return false;
  }
  const XcbReply<xcb_get_property_reply_t> check(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
      nullptr));
  return check && xcb_get_property_value_length(check.get()) == 4;
}

// Waits until the window manager has framed `window` and Qt knows the frame.
bool AwaitFrame(const QWidget& window) {
  return QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); });
}

// Where a frame of `size` stands centred on the screen, halves cut towards zero.
QPoint CentredOnScreen(const QSize& size) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  return {screen.left() + (screen.width() - size.width()) / 2,
          screen.top() + (screen.height() - size.height()) / 2};
}

}  // namespace

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void theMainWindowIsCentredByItsFrame();
  void theAboutWindowIsFirstCentredOverTheMainWindowsFrame();
  void aNoticeIsCentredByItsFrame();

 private:
  QProcess m_windowManager;
};

void WindowPlacementTest::initTestCase() {
  QVERIFY(EnterFolderWithModuleFile());
  QVERIFY(!WindowManagerRuns());
  m_windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
  m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
  QVERIFY2(m_windowManager.waitForStarted(), "openbox is missing: scripts/install-deps.sh");
  QVERIFY(QTest::qWaitFor(WindowManagerRuns));
  // Running is not yet answering: a window manager that has just started may name
  // itself before it reads its first request.
  QVERIFY(QTest::qWaitFor([] {
    QWidget probe;
    return !tressel::ui::frameExtents(probe).isNull();
  }));
}

void WindowPlacementTest::cleanupTestCase() {
  m_windowManager.terminate();
  m_windowManager.waitForFinished();
}

void WindowPlacementTest::theMainWindowIsCentredByItsFrame() {
  MainWindow window(persianMainWindowDescription());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(AwaitFrame(window));
  const QRect frame = window.frameGeometry();
  QCOMPARE(frame.topLeft(), CentredOnScreen(frame.size()));
}

void WindowPlacementTest::theAboutWindowIsFirstCentredOverTheMainWindowsFrame() {
  MainWindow window(persianMainWindowDescription());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(AwaitFrame(window));
  AboutWindow about(tressel::ui::persianAboutDescription(), &window);
  QTest::mouseClick(&window.m_aboutButton, Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QVERIFY(AwaitFrame(about));
  const QRect frame = about.frameGeometry();
  const tressel::core::WindowPlace expected = tressel::core::CentredOver(
      tressel::ui::screenRectOf(window.frameGeometry()), frame.width(), frame.height(),
      tressel::ui::screenRectOf(window.screen()->availableGeometry()));
  QCOMPARE(frame.topLeft(), QPoint(expected.left, expected.top));
}

void WindowPlacementTest::aNoticeIsCentredByItsFrame() {
  MainWindow window(persianMainWindowDescription());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  DialogAnswers answers;
  answers.show_notices = true;
  QRect frame;
  answers.during_notice = [&](const SeenNotice&) {
    QWidget* notice = QApplication::activeModalWidget();
    QVERIFY(notice != nullptr);
    QVERIFY(AwaitFrame(*notice));
    frame = notice->frameGeometry();
  };
  // Start with empty lists raises a notice.
  QTest::mouseClick(&window.m_startButton, Qt::LeftButton);
  QCOMPARE(answers.notices.size(), std::size_t{1});
  QCOMPARE(frame.topLeft(), CentredOnScreen(frame.size()));
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
