// The program itself, started in fresh temporary current directories on this test's
// X server: the first start writes the module and starts the program anew; a file
// of that name, a folder of that name and a read-only directory; the language the
// windows appear in; the program under another name.
//
// The test watches the program from outside as a user would: its processes (by
// their executable and current directory in /proc) and its windows (by title,
// through xdotool). The English or Persian variant shows in the About window's
// caption, which the test opens with a click on the About button.
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "program_runs.h"
#include "ui/startup/window_variants.h"
#include "x_test_support.h"

namespace {

const QString kProgram = QStringLiteral(TRESSEL_PROGRAM);
const QString kRenderDir = QStringLiteral(TRESSEL_RENDER_DIR);
constexpr int kPatienceMs = kProgramPatienceMs;
const QString kMainTitle = QStringLiteral("^Tressel  1\\.3$");
const QString kBoxTitle = QStringLiteral("^Tressel$");
const QString kEnglishAbout = QString(65, ' ') + QStringLiteral("About") + QString(66, ' ');
const QString kPersianAbout =
    QString(65, ' ') + QStringLiteral(u"درباره برنامه") + QString(66, ' ');

// Runs xdotool and returns its output lines; empty when it fails or finds nothing.
QStringList Xdotool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  tool.waitForFinished(10000);
  return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The visible windows of process `pid` whose title matches `pattern`.
QStringList VisibleWindows(qint64 pid, const QString& pattern) {
  // --all: every condition must hold (xdotool's default is any of them).
  QStringList windows = Xdotool(
      {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", pattern});
  windows.removeDuplicates();
  return windows;
}

// The titles of every visible window of process `pid`, for failure messages.
QString TitlesOf(qint64 pid) {
  QStringList titles;
  for (const QString& window : VisibleWindows(pid, QStringLiteral(".*"))) {
    titles << QLatin1Char('[') + Xdotool({"getwindowname", window}).value(0) + QLatin1Char(']');
  }
  return QStringLiteral("pid %1 shows %2").arg(pid).arg(titles.join(QLatin1Char(' ')));
}

// A window's title as the program set it (UTF-8); xdotool's name search may see a
// copy in the server's legacy encoding instead.
QString TitleOf(const QString& window) {
  return Xdotool({"getwindowname", window}).value(0);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Waits for a visible window of `pid` with a matching title; its id.
QString AwaitWindow(qint64 pid, const QString& title) {
  QStringList windows;
  (void)QTest::qWaitFor(
      [&] {
        windows = VisibleWindows(pid, title);
        return !windows.isEmpty();
      },
      kPatienceMs);
  return windows.value(0);
}

// Saves a picture of another program's window, taken from the X server.
void SaveWindow(const QString& window, const QString& name) {
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong());
  picture.save(kRenderDir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Clicks the About button of the main window `window` and returns the About
// window's id, whichever variant it shows.
QString OpenAbout(qint64 pid, const QString& window) {
  // The About button: 505, 26, 147 × 57 in both variants.
  Xdotool({"mousemove", "--window", window, "578", "54", "click", "1"});
  return AwaitWindow(pid, QStringLiteral("^ {65}.* {66}$"));
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartWritesTheModuleAndStartsAnewOnce();
  void afterAFirstStartTheNewCopyHoldsTheHotKeys();
  void anExistingFileMeansNoWriteAndNoRestart_data();
  void anExistingFileMeansNoWriteAndNoRestart();
  void aFolderOfThatNameShowsTheBoxAndRunsOn();
  void aReadOnlyDirectoryShowsTheBoxAndRunsOn();
  void theModuleBesideTheProgramPicksTheLanguage_data();
  void theModuleBesideTheProgramPicksTheLanguage();
  void underAnotherNameTheProgramRestartsOnceAndStaysPersian();
  void startedFromItsOwnFolderTheNewCopyIsEnglish();
};

void StartupTest::firstStartWritesTheModuleAndStartsAnewOnce() {
  Run run(kProgram);
  run.Start();
  // The first copy ends by itself once it has started the next.
  const qint64 second = AwaitNewCopy(run);
  QVERIFY2(second > 0, qPrintable(Pids(run.Running())));
  QCOMPARE(run.first().exitStatus(), QProcess::NormalExit);
  QCOMPARE(run.first().exitCode(), 0);
  QCOMPARE(ReadAll(run.ModulePath()), tressel::ui::embeddedModuleBytes());
  QFileInfo written(run.ModulePath());
  QVERIFY(written.permissions().testFlag(QFileDevice::ReadOwner));
  QVERIFY(written.permissions().testFlag(QFileDevice::WriteOwner));

  QVERIFY2(!AwaitWindow(second, kMainTitle).isEmpty(), qPrintable(TitlesOf(second)));
  // It stays, and no third copy follows.
  const QSet<qint64> seen = PidsSeenDuring(run, 3000);
  QCOMPARE(seen, QSet<qint64>{second});
}

void StartupTest::afterAFirstStartTheNewCopyHoldsTheHotKeys() {
  Run run(kProgram);
  run.Start();
  const qint64 second = AwaitNewCopy(run);
  QVERIFY2(second > 0, qPrintable(Pids(run.Running())));
  QVERIFY(!AwaitWindow(second, kMainTitle).isEmpty());

  // F6 and F7 are held by the new copy, so another program cannot have them.
  for (const char* key : {"F6", "F7"}) {
    ForeignKeyGrab other(key, 0);
    QVERIFY2(!other.granted(), key);
  }
}

void StartupTest::anExistingFileMeansNoWriteAndNoRestart_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("one byte") << QByteArray("x");
  QTest::newRow("a damaged module") << tressel::ui::embeddedModuleBytes().left(500);
}

void StartupTest::anExistingFileMeansNoWriteAndNoRestart() {
  QFETCH(QByteArray, content);
  Run run(kProgram);
  WriteFile(run.ModulePath(), content);
  run.Start();
  const qint64 pid = run.first().processId();
  QVERIFY(!AwaitWindow(pid, kMainTitle).isEmpty());
  const QSet<qint64> seen = PidsSeenDuring(run, 2000);
  QCOMPARE(seen, QSet<qint64>{pid});
  QCOMPARE(run.first().state(), QProcess::Running);
  QCOMPARE(ReadAll(run.ModulePath()), content);
}

void StartupTest::aFolderOfThatNameShowsTheBoxAndRunsOn() {
  Run run(kProgram);
  QVERIFY(QDir().mkdir(run.ModulePath()));
  run.Start();
  const qint64 pid = run.first().processId();
  const QString box = AwaitWindow(pid, kBoxTitle);
  QVERIFY2(!box.isEmpty(), qPrintable(TitlesOf(pid)));
  SaveWindow(box, QStringLiteral("startup_cannot_create_box"));
  // The main window waits for the box.
  QVERIFY(VisibleWindows(pid, kMainTitle).isEmpty());
  // Closed as its close box would (a key sent through the server could repeat into
  // the next program's box).
  SendCloseRequest(box.toULongLong());
  QVERIFY(!AwaitWindow(pid, kMainTitle).isEmpty());
  const QSet<qint64> seen = PidsSeenDuring(run, 2000);
  QCOMPARE(seen, QSet<qint64>{pid});
  QCOMPARE(run.first().state(), QProcess::Running);
  QVERIFY(QFileInfo(run.ModulePath()).isDir());
}

void StartupTest::aReadOnlyDirectoryShowsTheBoxAndRunsOn() {
  Run run(kProgram);
  // The user nobody may read and enter the directory but not write to it; nobody
  // needs its own copy of this X server's key.
  QVERIFY(::chmod(qPrintable(run.directory()), 0555) == 0);
  QTemporaryDir key_place;
  const QString key = key_place.filePath(QStringLiteral("Xauthority"));
  const QString server_key = qEnvironmentVariable("XAUTHORITY");
  if (!server_key.isEmpty()) {
    QVERIFY(QFile::copy(server_key, key));
    QVERIFY(::chmod(qPrintable(key), 0644) == 0);
    QVERIFY(::chmod(qPrintable(key_place.path()), 0755) == 0);
    run.SetEnvironment(QStringLiteral("XAUTHORITY"), key);
  }
  run.SetEnvironment(QStringLiteral("HOME"), key_place.path());
  run.Start(/*as_nobody=*/true);
  const qint64 pid = AwaitProgram(run);
  QVERIFY2(pid > 0, qPrintable(Pids(run.Running())));
  const QString box = AwaitWindow(pid, kBoxTitle);
  QVERIFY2(!box.isEmpty(), qPrintable(TitlesOf(pid)));
  // Closed as its close box would (a key sent through the server could repeat into
  // the next program's box).
  SendCloseRequest(box.toULongLong());
  QVERIFY(!AwaitWindow(pid, kMainTitle).isEmpty());
  const QSet<qint64> seen = PidsSeenDuring(run, 2000);
  QCOMPARE(seen, QSet<qint64>{pid});
  QVERIFY(!QFileInfo::exists(run.ModulePath()));
}

void StartupTest::theModuleBesideTheProgramPicksTheLanguage_data() {
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("language");  // LANGUAGE; empty: unset
  QTest::addColumn<bool>("english");
  QTest::newRow("en_US") << "en_US.UTF-8"
                         << "" << true;
  QTest::newRow("LANGUAGE en_US") << "C.UTF-8"
                                  << "en_US" << true;
  QTest::newRow("fa_IR") << "fa_IR.UTF-8"
                         << "" << false;
  QTest::newRow("en_GB") << "en_GB.UTF-8"
                         << "" << false;
  QTest::newRow("de_DE") << "de_DE.UTF-8"
                         << "" << false;
  QTest::newRow("C") << "C.UTF-8"
                     << "" << false;
}

void StartupTest::theModuleBesideTheProgramPicksTheLanguage() {
  QFETCH(QString, lang);
  QFETCH(QString, language);
  QFETCH(bool, english);
  // The program in a folder of its own, started from there, with its module.
  QTemporaryDir folder;
  const QString program = folder.filePath(QStringLiteral("Tressel"));
  QVERIFY(QFile::copy(kProgram, program));
  WriteFile(folder.filePath(QStringLiteral("Tressel.ENU")), tressel::ui::embeddedModuleBytes());
  Run run(program);
  run.SetDirectory(folder.path());
  run.SetEnvironment(QStringLiteral("LANG"), lang);
  if (!language.isEmpty()) {
    run.SetEnvironment(QStringLiteral("LANGUAGE"), language);
  }
  run.Start();
  const qint64 pid = run.first().processId();
  const QString main = AwaitWindow(pid, kMainTitle);
  QVERIFY(!main.isEmpty());
  const bool render = QTest::currentDataTag() == QLatin1String("en_US") ||
                      QTest::currentDataTag() == QLatin1String("fa_IR");
  const QString variant = english ? QStringLiteral("en") : QStringLiteral("fa");
  if (render) {
    SaveWindow(main, QStringLiteral("startup_main_") + variant);
  }
  const QString about = OpenAbout(pid, main);
  QVERIFY2(!about.isEmpty(), qPrintable(TitlesOf(pid)));
  QCOMPARE(TitleOf(about), english ? kEnglishAbout : kPersianAbout);
  if (render) {
    SaveWindow(about, QStringLiteral("startup_about_") + variant);
  }
  QCOMPARE(run.Running(), QList<qint64>{pid});
}

void StartupTest::underAnotherNameTheProgramRestartsOnceAndStaysPersian() {
  QTemporaryDir folder;
  const QString program = folder.filePath(QStringLiteral("Other"));
  QVERIFY(QFile::copy(kProgram, program));
  Run run(program);
  run.SetDirectory(folder.path());
  run.SetEnvironment(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
  run.Start();
  const qint64 second = AwaitNewCopy(run);
  // Its own test looks for Tressel.ENU, which it wrote; the pick-up looks for
  // Other.ENU, which is not there.
  QVERIFY(QFileInfo(folder.filePath(QStringLiteral("Tressel.ENU"))).isFile());
  QVERIFY2(second > 0, qPrintable(Pids(run.Running())));
  const QString main = AwaitWindow(second, kMainTitle);
  QVERIFY(!main.isEmpty());
  QCOMPARE(PidsSeenDuring(run, 3000), QSet<qint64>{second});
  const QString about = OpenAbout(second, main);
  QVERIFY2(!about.isEmpty(), qPrintable(TitlesOf(second)));
  QCOMPARE(TitleOf(about), kPersianAbout);
}

void StartupTest::startedFromItsOwnFolderTheNewCopyIsEnglish() {
  // A first start from the program's own folder on an American English system: the
  // module lands beside the program, and the new copy picks it up.
  QTemporaryDir folder;
  const QString program = folder.filePath(QStringLiteral("Tressel"));
  QVERIFY(QFile::copy(kProgram, program));
  Run run(program);
  run.SetDirectory(folder.path());
  run.SetEnvironment(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
  run.Start();
  const qint64 second = AwaitNewCopy(run);
  QCOMPARE(ReadAll(run.ModulePath()), tressel::ui::embeddedModuleBytes());
  QVERIFY2(second > 0, qPrintable(Pids(run.Running())));
  const QString main = AwaitWindow(second, kMainTitle);
  QVERIFY2(!main.isEmpty(), qPrintable(TitlesOf(second)));
  const QString about = OpenAbout(second, main);
  QVERIFY2(!about.isEmpty(), qPrintable(TitlesOf(second)));
  QCOMPARE(TitleOf(about), kEnglishAbout);
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
