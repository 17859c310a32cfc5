// A copy run seen from outside the window, on a private session bus: the folder
// progress on the taskbar button (the launcher entry signal, heard on a connection
// of the test's own), and the desktop notification when the run ends behind another
// window (a mock notification daemon, python3-dbusmock, logs what it is told).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "core/notices/notice_texts.h"
#include "main_window_test_support.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"

using tressel::ui::MainWindow;

namespace {

constexpr int kPatienceMs = 30000;

}  // namespace

// One Update signal as a task manager hears it.
struct LauncherUpdate {
  QString application;
  double progress = -1;
  bool visible = false;
};

class RunBeyondWindowTest : public QObject {
  Q_OBJECT

 public slots:
  void heard(const QString& application, const QVariantMap& properties) {
    m_updates.push_back({application, properties.value(QStringLiteral("progress")).toDouble(),
                         properties.value(QStringLiteral("progress-visible")).toBool()});
  }

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void taskbarFollowsTheFolderBarAndClearsAtTheEnd();
  void aRunEndingBehindAnotherWindowIsAnnounced();

 private:
  // A window with `folders` subfolders listed and one source file.
  std::unique_ptr<MainWindow> windowReadyToRun(int folders);
  QStringList notifications() const;

  QTemporaryDir m_dir;
  QProcess m_daemon;
  QString m_log;
  std::vector<LauncherUpdate> m_updates;
};

void RunBeyondWindowTest::initTestCase() {
  QVERIFY(EnterFolderWithModuleFile());
  QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under dbus-run-session");
  m_log = m_dir.filePath(QStringLiteral("notifications.log"));
  m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
  m_daemon.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                  QStringLiteral("notification_daemon"), QStringLiteral("-l"), m_log});
  QVERIFY(m_daemon.waitForStarted(kPatienceMs));
  QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                               QStringLiteral("org.freedesktop.Notifications")),
                           kPatienceMs);
  // A connection of its own, as a task manager's: it hears what the window sends.
  QDBusConnection listener =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("task manager"));
  QVERIFY(listener.isConnected());
  QVERIFY(listener.connect(QString(), QString(),
                           QStringLiteral("com.canonical.Unity.LauncherEntry"),
                           QStringLiteral("Update"), this, SLOT(heard(QString, QVariantMap))));
}

void RunBeyondWindowTest::cleanupTestCase() {
  m_daemon.kill();
  m_daemon.waitForFinished();
}

void RunBeyondWindowTest::init() {
  m_updates.clear();
}

std::unique_ptr<MainWindow> RunBeyondWindowTest::windowReadyToRun(int folders) {
  auto window = std::make_unique<MainWindow>(tressel::ui::persianMainWindowDescription());
  const QString root = m_dir.filePath(QStringLiteral("tree%1").arg(folders));
  for (int i = 0; i < folders; ++i) {
    QDir(root).mkpath(QStringLiteral("f%1").arg(i));
  }
  QFile source(m_dir.filePath(QStringLiteral("source.txt")));
  if (source.open(QIODevice::WriteOnly)) {
    source.write("bytes");
  }
  window->takePaths({root.toStdString(), source.fileName().toStdString()}, std::nullopt);
  return window;
}

QStringList RunBeyondWindowTest::notifications() const {
  QFile log(m_log);
  if (!log.open(QIODevice::ReadOnly)) {
    return {};
  }
  // One entry per call, each beginning with its time; a body's own line breaks stay
  // inside its entry.
  QStringList notify;
  const QRegularExpression entryStart(QStringLiteral("\n(?=[0-9]+\\.[0-9]+ )"));
  for (const QString& entry : QString::fromUtf8(log.readAll()).split(entryStart)) {
    if (entry.contains(QStringLiteral(" Notify "))) {
      notify.append(entry);
    }
  }
  return notify;
}

void RunBeyondWindowTest::taskbarFollowsTheFolderBarAndClearsAtTheEnd() {
  DialogAnswers answers;
  std::unique_ptr<MainWindow> window = windowReadyToRun(4);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  QCOMPARE(window->folders().Count(), 4);

  window->onStartClicked();
  QCOMPARE(answers.notices.size(), std::size_t{1});
  // Each folder reached, then nothing shown once the run has ended.
  QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), std::size_t{5}, kPatienceMs);
  const double expected[] = {0.25, 0.5, 0.75, 1.0};
  for (std::size_t i = 0; i < 4; ++i) {
    QCOMPARE(m_updates[i].application, QStringLiteral("application://tressel.desktop"));
    QCOMPARE(m_updates[i].progress, expected[i]);
    QVERIFY(m_updates[i].visible);
  }
  QVERIFY(!m_updates[4].visible);

  // A refused run shows nothing on the taskbar.
  window->onClearFoldersClicked();
  window->onStartClicked();
  QCOMPARE(answers.notices.size(), std::size_t{2});
  window->takePaths({m_dir.filePath(QStringLiteral("tree4")).toStdString()}, std::nullopt);
  window->onStartClicked();
  QTRY_COMPARE_WITH_TIMEOUT(m_updates.size(), std::size_t{10}, kPatienceMs);
  QCOMPARE(m_updates[5].progress, 0.25);
}

void RunBeyondWindowTest::aRunEndingBehindAnotherWindowIsAnnounced() {
  DialogAnswers answers;
  std::unique_ptr<MainWindow> window = windowReadyToRun(2);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));

  const qsizetype before = notifications().size();
  // The window is the active one: the closing notice alone tells the run's end.
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
  window->onStartClicked();
  QCOMPARE(answers.notices.size(), std::size_t{1});

  // Behind another window: the desktop is told as well.
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QVERIFY(!window->isActiveWindow());
  window->onStartClicked();
  QCOMPARE(answers.notices.size(), std::size_t{2});
  QCOMPARE(answers.notices.back().text, ShownText(tressel::core::texts::kCompletion));

  // The second run's notification is the one logged: the first, had it been sent,
  // would have come before it.
  QTRY_COMPARE_WITH_TIMEOUT(notifications().size(), before + 1, kPatienceMs);
  const QString notify = notifications().back();
  QVERIFY2(notify.contains(QStringLiteral("\"tressel\"")), qPrintable(notify));
  QVERIFY2(notify.contains(QStringLiteral("desktop-entry")), qPrintable(notify));
  QVERIFY2(notify.contains(QString::fromUtf8("اتمام عملیات")), qPrintable(notify));
  QVERIFY2(notify.contains(QStringLiteral("Completion")), qPrintable(notify));
}

QTEST_MAIN(RunBeyondWindowTest)
#include "run_beyond_window_test.moc"
