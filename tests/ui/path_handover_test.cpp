// Paths on the program's command line and their hand-over to the window already
// running: the program itself is started as the later start, the window that takes
// its paths is this test's own (listening as the program's does), so that what its
// lists, counters and notices show can be read directly.
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/notices/notice_texts.h"
#include "core/startup/command_line_paths.h"
#include "core/startup/path_handover.h"
#include "main_window_test_support.h"
#include "platform/process_start.h"
#include "platform/session_socket.h"
#include "program_runs.h"
#include "ui/startup/handed_over_paths.h"
#include "ui/startup/single_instance.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"

using tressel::ui::Handover;
using tressel::ui::MainWindow;
using tressel::ui::PathHandoverServer;

namespace {

// An upper limit and not a delay: the waits end as soon as their condition holds.
constexpr int kPatienceMs = 30000;

// What a window shows of its lists, counters and notices.
struct Shown {
  // The lists are compared in order, so a path in the wrong place counts as a difference.
  QStringList files;
  QStringList folders;
  QString file_counter;
  QString folder_counter;
  QStringList notices;  // title|text

  // Compares all the fields, so a single QCOMPARE covers lists, counters and notices together.
  bool operator==(const Shown&) const = default;
};

// QCOMPARE finds this through the type's namespace and prints both sides with it when they differ.
// The texts go into one arg call, so a "%1" inside a path is not taken for a placeholder. The
// caller frees the result.
char* toString(const Shown& shown) {
  return QTest::toString(QStringLiteral("files [%1] %2, folders [%3] %4, notices [%5]")
                             .arg(shown.files.join(QLatin1Char(',')), shown.file_counter,
                                  shown.folders.join(QLatin1Char(',')), shown.folder_counter,
                                  shown.notices.join(QLatin1Char(','))));
}

// Reads the views' models and the labels, not the window's stored lists, so a list that changed
// without being shown would be noticed.
Shown ShownBy(MainWindow& window, const DialogAnswers& answers) {
  Shown shown;
  const QAbstractItemModel& files = *window.m_fileList.model();
  for (int row = 0; row < files.rowCount(); ++row) {
    shown.files.append(files.index(row, 0).data().toString());
  }
  const QAbstractItemModel& folders = *window.m_folderList.model();
  for (int row = 0; row < folders.rowCount(); ++row) {
    shown.folders.append(folders.index(row, 0).data().toString());
  }
  shown.file_counter = window.m_fileCounter.text();
  shown.folder_counter = window.m_folderCounter.text();
  for (const SeenNotice& notice : answers.notices) {
    // Refused builds its expected text in the same title|text form, and the two must stay alike.
    shown.notices.append(notice.title + QLatin1Char('|') + notice.text);
  }
  return shown;
}

// The session this test plays: a runtime folder of its own, so that the program
// started from here finds this test's window and no other.
class Session {
 public:
  // The variable is set before the socket's name is asked for, and programs started from here
  // inherit it, so both sides arrive at the same name. The folder gets mode 0700, as a runtime
  // folder must have. If no name can be had, m_name stays empty. The tests create the session
  // before their server, so the server goes first and the folder is removed after it.
  Session() {
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    ::chmod(m_runtime.path().toUtf8().constData(), 0700);
    if (const std::optional<std::string> name = tressel::platform::SessionSocketName()) {
      m_name = QString::fromStdString(*name);
    }
  }
  const QString& name() const { return m_name; }
  QString folder() const { return QFileInfo(m_name).path(); }

 private:
  QTemporaryDir m_runtime;
  QString m_name;
};

// The later start: the program with `arguments`, in `directory`; its exit code,
// standard output and error.
struct Ended {
  // Stays -1 when the program crashed or did not end in time, which no expected exit code matches.
  int code = -1;
  QString output;
  QString errors;
};

Ended StartProgram(const QStringList& arguments, const QString& directory) {
  QProcess program;
  // The directory matters: relative arguments are read from where the later start runs, not from
  // where the window does.
  program.setWorkingDirectory(directory);
  // The window that answers it runs in this process: its loop runs meanwhile.
  QSignalSpy finished(&program, &QProcess::finished);
  program.start(QStringLiteral(TRESSEL_PROGRAM), arguments);
  Ended ended;
  // Waiting on the spy keeps this process's event loop turning. QProcess::waitForFinished would
  // block it, and a program that waits for this window's answer could not end. The spy exists
  // before the start, so a quick end is not missed.
  if (!finished.wait(kPatienceMs) || program.exitStatus() != QProcess::NormalExit) {
    program.kill();
    program.waitForFinished();
    return ended;
  }
  ended.code = program.exitCode();
  ended.output = QString::fromUtf8(program.readAllStandardOutput());
  ended.errors = QString::fromUtf8(program.readAllStandardError());
  return ended;
}

// The tree the command lines name.
class Tree {
 public:
  // "one" has three folders below it (A, B and B/B1), "two" has one, and "-dash" and "empty" have
  // none. The tests' expected lists and counts rest on these numbers, so a folder added here
  // changes them.
  Tree() {
    for (const char* folder : {"one/A", "one/B/B1", "two/C", "-dash", "empty"}) {
      QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    }
    // Three ordinary files. The FIFO made after them exists but is neither a file nor a folder,
    // which sets it apart from a path that is missing.
    for (const char* file : {"first.txt", "second.txt", "src.bin"}) {
      QFile out(path(QString::fromLatin1(file)));
      if (out.open(QIODevice::WriteOnly)) {
        out.write("bytes");
      }
    }
    ::mkfifo(path(QStringLiteral("fifo")).toUtf8().constData(), 0600);
  }
  QString root() const { return m_dir.path(); }
  QString path(const QString& below) const { return m_dir.path() + QLatin1Char('/') + below; }

 private:
  QTemporaryDir m_dir;
};

// The window that runs when a later start hands its paths over: this test's own,
// listening as the program's does, its folder list holding an entry from before.
struct ListeningWindow {
  explicit ListeningWindow(const Session& session)
      : window(tressel::ui::persianMainWindowDescription()) {
    window.folders().Append("before/");
    window.showViews();
    window.show();
    exposed = QTest::qWaitForWindowExposed(&window);
    server = PathHandoverServer::listen(session.name());
    if (server) {
      tressel::ui::takeHandedOverPaths(*server, window);
    }
  }
  bool ready() const { return exposed && server; }

  MainWindow window;
  std::unique_ptr<PathHandoverServer> server;
  bool exposed = false;
};

// The refused-path notice as the box shows it, with the title it has.
QString Refused(const QString& title, const QString& path) {
  // The title comes from the caller because it depends on the window's language; the text is built
  // by the program's own function and then brought to its shown form.
  return title + QLatin1Char('|') + ShownText(tressel::core::RefusedPathNotice(path.toStdString()));
}

}  // namespace

class PathHandoverTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void commandLines_data();
  void commandLines();
  void englishWindowNamesARefusedPathInItsLanguage();
  void rendersTheRefusalNotice_data();
  void rendersTheRefusalNotice();
  void pathsHandedOverDuringARunAreTakenAfterIt();
  void theProgramHandsOverAndEndsWhileTheFirstWindowRuns();
  void startsOfOneSelectionAreOneCommandLine();
  void aStaleSocketIsTakenOver();
  void aLiveWindowsSocketIsLeftAlone();
  void anotherUserCannotReachTheSocket_data();
  void anotherUserCannotReachTheSocket();
  void malformedMessagesChangeNothing_data();
  void malformedMessagesChangeNothing();
};

void PathHandoverTest::initTestCase() {
  // Needed before any window or program is started. If it fails, QTest runs none of the tests.
  QVERIFY(EnterFolderWithModuleFile());
}

// "before/" is a folder the test puts in the list beforehand. Where a row expects it, the folder
// list was left alone; where a row expects other folders or none, the list was replaced.
void PathHandoverTest::commandLines_data() {
  QTest::addColumn<QStringList>("arguments");  // "@" stands for the tree's folder
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("folders");
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QStringList>("refused");
  QTest::addColumn<QString>("output");  // a text the start prints

  const QStringList none;
  // What is listed is the folders below the one named, at every depth and with a closing slash,
  // and not "one" itself.
  const QStringList oneListed = {"@/one/A/", "@/one/B/", "@/one/B/B1/"};
  QTest::newRow("folder") << QStringList{"@/one"} << 0 << oneListed << none << none << "";
  // Folders named together are added up in the order of the arguments. That one argument ends in a
  // slash and the other does not makes no difference to the result.
  QTest::newRow("two folders, the later appended")
      << QStringList{"@/two", "@/one/"} << 0 << QStringList{"@/two/C/"} + oneListed << none << none
      << "";
  // Files alone do not touch the folder list, so "before/" stays.
  QTest::newRow("files") << QStringList{"@/first.txt", "@/second.txt"} << 0
                         << QStringList{"before/"} << QStringList{"@/first.txt", "@/second.txt"}
                         << none << "";
  // Files keep the order of the command line, second before first, and a folder named between them
  // does not disturb it.
  QTest::newRow("both") << QStringList{"@/second.txt", "@/two", "@/first.txt"} << 0
                        << QStringList{"@/two/C/"} << QStringList{"@/second.txt", "@/first.txt"}
                        << none << "";
  QTest::newRow("relative to the start's folder")
      << QStringList{"two", "./first.txt"} << 0 << QStringList{"@/two/C/"}
      << QStringList{"@/first.txt"} << none << "";
  // A refused path does not stop the ones after it: "two" is still taken, and the start still ends
  // with 0, because the refusal is reported by the window.
  QTest::newRow("a missing path, the others taken")
      << QStringList{"@/missing", "@/two"} << 0 << QStringList{"@/two/C/"} << none
      << QStringList{"@/missing"} << "";
  // The FIFO exists but is refused like a missing path, and with no folder taken the list stays as
  // it was.
  QTest::newRow("a FIFO") << QStringList{"@/fifo"} << 0 << QStringList{"before/"} << none
                          << QStringList{"@/fifo"} << "";
  // After "--" the name is read as a path, relative to the tree's root. Neither folder has folders
  // below it, so the list ends empty: "before/" is gone and the counter reads "0".
  QTest::newRow("a folder named like an option, after --")
      << QStringList{"--", "-dash", "@/empty"} << 0 << none << none << none << "";
  // One bad option holds back the whole line: the valid folder before it is not handed over
  // either, and the exit code is 2.
  QTest::newRow("an unknown option") << QStringList{"@/one", "-x"} << 2 << QStringList{"before/"}
                                     << none << none << "Tressel: unknown option '-x'";
  // Help wins over a path on the same line, so the start prints its text, ends with 0 and sends
  // nothing.
  QTest::newRow("--help") << QStringList{"@/one", "--help"} << 0 << QStringList{"before/"} << none
                          << none << "Usage: Tressel [PATH]...";
  QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{"before/"} << none
                             << none << "Tressel 1.3";
}

void PathHandoverTest::commandLines() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QStringList, folders);
  QFETCH(QStringList, files);
  QFETCH(QStringList, refused);
  QFETCH(QString, output);

  Session session;
  QVERIFY(!session.name().isEmpty());
  Tree tree;
  const auto full = [&tree](QStringList texts) {
    for (QString& text : texts) {
      text.replace(QLatin1Char('@'), tree.root());
    }
    return texts;
  };
  DialogAnswers answers;
  ListeningWindow running(session);
  QVERIFY(running.ready());
  MainWindow& window = running.window;
  QSignalSpy handed(running.server.get(), &PathHandoverServer::pathsHandedOver);

  const Ended ended = StartProgram(full(arguments), tree.root());
  QCOMPARE(ended.code, exitCode);
  QVERIFY2((ended.output + ended.errors).contains(output), qPrintable(ended.errors));

  Shown expected;
  expected.folders = full(folders);
  expected.files = full(files);
  expected.folder_counter =
      folders == QStringList{"before/"} ? QString() : QString::number(folders.size());
  expected.file_counter = files.isEmpty() ? QString() : QString::number(files.size());
  for (const QString& path : full(refused)) {
    expected.notices.append(Refused(window.description().notices.errorTitle, path));
  }
  if (exitCode == 0 && output.isEmpty()) {
    // The start ends once the window has the paths: they are taken by now or soon.
    QTRY_COMPARE_WITH_TIMEOUT(handed.count(), 1, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(ShownBy(window, answers), expected, kPatienceMs);
  } else {
    // Nothing was sent: a later hand-over is the first the window takes.
    QCOMPARE(StartProgram({tree.path("empty")}, tree.root()).code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(handed.count(), 1, kPatienceMs);
    QCOMPARE(ShownBy(window, answers).notices, QStringList());
    QCOMPARE(ShownBy(window, answers).files, QStringList());
  }
}

// The later start knows nothing of the window's language; it sends the path, and the window words
// the notice.
void PathHandoverTest::englishWindowNamesARefusedPathInItsLanguage() {
  const std::optional<tressel::ui::MainWindowDescription> english = EnglishDescription();
  QVERIFY(english);
  Session session;
  Tree tree;
  DialogAnswers answers;
  MainWindow window(*english);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  std::unique_ptr<PathHandoverServer> server = PathHandoverServer::listen(session.name());
  QVERIFY(server);
  tressel::ui::takeHandedOverPaths(*server, window);

  // The exit code is 0 although the path does not exist: the start has done its part once the
  // window has the message.
  QCOMPARE(StartProgram({tree.path("missing")}, tree.root()).code, 0);
  QTRY_COMPARE_WITH_TIMEOUT(ShownBy(window, answers).notices,
                            QStringList{Refused(QStringLiteral("Error"), tree.path("missing"))},
                            kPatienceMs);
  QVERIFY(answers.notices.front().text.contains(QStringLiteral("Neither a file nor a folder: ")));
}

void PathHandoverTest::rendersTheRefusalNotice_data() {
  QTest::addColumn<bool>("english");
  QTest::newRow("fa") << false;
  QTest::newRow("en") << true;
}

// For a look at the notice as the user sees it: renders/refused_path_<variant>.png.
void PathHandoverTest::rendersTheRefusalNotice() {
  QFETCH(bool, english);
  const std::optional<tressel::ui::MainWindowDescription> description =
      english ? EnglishDescription()
              : std::optional<tressel::ui::MainWindowDescription>(
                    tressel::ui::persianMainWindowDescription());
  QVERIFY(description);
  DialogAnswers answers;
  answers.show_notices = true;
  bool saved = false;
  answers.during_notice = [&saved, english](const SeenNotice&) {
    QWidget* notice = QApplication::activeModalWidget();
    saved = notice != nullptr &&
            notice->grab().save(QStringLiteral(TRESSEL_RENDER_DIR "/refused_path_%1.png")
                                    .arg(english ? QStringLiteral("en") : QStringLiteral("fa")));
  };
  MainWindow window(*description);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.takePaths({"/tmp/no such folder/\xD9\xBE\xD8\xB1\xD9\x88\xD9\x86\xD8\xAF\xD9\x87.txt"},
                   std::nullopt);
  QVERIFY(saved);
  QCOMPARE(answers.notices.size(), std::size_t{1});
}

void PathHandoverTest::pathsHandedOverDuringARunAreTakenAfterIt() {
  Session session;
  Tree tree;
  DialogAnswers answers;
  MainWindow window(tressel::ui::persianMainWindowDescription());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  std::unique_ptr<PathHandoverServer> server = PathHandoverServer::listen(session.name());
  QVERIFY(server);
  tressel::ui::takeHandedOverPaths(*server, window);
  window.takePaths({tree.path("one").toStdString(), tree.path("src.bin").toStdString()},
                   std::nullopt);
  QTRY_COMPARE(window.folders().Count(), 3);

  // In the middle of the run, at its first folder: a later start hands two paths
  // over and has its answer, while the run goes on and the lists stay.
  bool handed_during_run = false;
  QStringList folders_when_handed;
  QProcess later;
  QObject::connect(
      &window.m_folderProgressBar, &QProgressBar::valueChanged, &window, [&](int value) {
        if (value != 1 || handed_during_run) {
          return;
        }
        handed_during_run = true;
        QSignalSpy handed(server.get(), &PathHandoverServer::pathsHandedOver);
        later.start(QStringLiteral(TRESSEL_PROGRAM), {tree.path("two"), tree.path("first.txt")});
        QVERIFY(later.waitForStarted(kPatienceMs));
        QVERIFY(handed.wait(kPatienceMs));
        folders_when_handed = ShownBy(window, answers).folders;
      });
  window.onStartClicked();

  QVERIFY(handed_during_run);
  QCOMPARE(folders_when_handed.size(), 3);
  QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, kPatienceMs);
  QCOMPARE(later.exitCode(), 0);
  // The run made its copies into the folders it began with, then the paths were taken.
  QVERIFY(QFile::exists(tree.path("one/B/B1/src.bin")));
  QVERIFY(!QFile::exists(tree.path("two/C/src.bin")));
  QTRY_COMPARE(ShownBy(window, answers).folders, QStringList{tree.path("two/C/")});
  QCOMPARE(ShownBy(window, answers).files,
           (QStringList{tree.path("src.bin"), tree.path("first.txt")}));
  QCOMPARE(answers.notices.size(), std::size_t{1});  // the closing notice, before the paths
  QCOMPARE(answers.notices.front().text, ShownText(tressel::core::texts::kCompletion));
}

// Here both sides are real programs and this process has no server, so the first program's window
// has to answer the second start.
void PathHandoverTest::theProgramHandsOverAndEndsWhileTheFirstWindowRuns() {
  Session session;
  Tree tree;
  Run first(QStringLiteral(TRESSEL_PROGRAM));
  // An empty file is enough: with a module in place, the first program neither writes one nor
  // starts itself anew, so it stays the one process this test watches.
  QFile module(first.ModulePath());
  QVERIFY(module.open(QIODevice::WriteOnly));
  module.close();
  // Passes on this session's runtime folder, so that the first program listens at the name the
  // second start will look for.
  first.SetEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
  first.Start();
  // The first window listens once it is built.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(session.name()).exists(), kPatienceMs);

  const Ended second = StartProgram({tree.path("two"), tree.path("first.txt")}, tree.root());
  QCOMPARE(second.code, 0);
  QCOMPARE(second.errors, QString());
  // One window still, the first.
  QCOMPARE(first.first().state(), QProcess::Running);
  // One process counted after the second start has ended: the second neither stayed nor left
  // another window behind.
  QCOMPARE(first.Running().size(), 1);
}

void PathHandoverTest::startsOfOneSelectionAreOneCommandLine() {
  Session session;
  Tree tree;
  DialogAnswers answers;
  ListeningWindow running(session);
  QVERIFY(running.ready());
  MainWindow& window = running.window;
  QSignalSpy handed(running.server.get(), &PathHandoverServer::pathsHandedOver);

  // As Explorer starts them for a verb on three selected folders: a start each, at once.
  const QStringList selected = {tree.path("one"), tree.path("two"), tree.path("empty")};
  std::vector<std::unique_ptr<QProcess>> starts;
  for (const QString& folder : selected) {
    auto& start = starts.emplace_back(std::make_unique<QProcess>());
    start->setWorkingDirectory(tree.root());
    start->start(QStringLiteral(TRESSEL_PROGRAM), {folder});
  }
  for (const auto& start : starts) {
    // The window that answers them runs in this process: its loop runs meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(start->state() == QProcess::NotRunning, kPatienceMs);
    QCOMPARE(start->exitStatus(), QProcess::NormalExit);
    QCOMPARE(start->exitCode(), 0);
  }
  QTRY_COMPARE_WITH_TIMEOUT(handed.count(), 3, kPatienceMs);
  const std::optional<std::int64_t> own = tressel::platform::StartOfThisProcess();
  QVERIFY(own);
  for (const QList<QVariant>& paths : handed) {
    const auto started = paths.at(1).value<std::optional<std::int64_t>>();
    QVERIFY(started && *started >= *own);
  }

  // Every folder's listing, in the order the starts' paths came, none replacing another.
  QStringList listed = ShownBy(window, answers).folders;
  listed.sort();
  QCOMPARE(listed, (QStringList{tree.path("one/A/"), tree.path("one/B/"), tree.path("one/B/B1/"),
                                tree.path("two/C/")}));
  QCOMPARE(window.m_folderCounter.text(), QStringLiteral("4"));
  QVERIFY(answers.notices.empty());
}

void PathHandoverTest::aStaleSocketIsTakenOver() {
  Session session;
  Tree tree;
  // A socket file that no one listens on, as a crashed window leaves it.
  {
    // Binding makes the socket file; closing the descriptor without removing the file leaves a
    // name that nothing answers.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = session.name().toUtf8();
    // sun_path is a short array of fixed size. The strict comparison leaves room for the closing
    // zero, which the cleared structure already holds.
    QVERIFY(static_cast<std::size_t>(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  QVERIFY(QFileInfo(session.name()).exists());
  // The file being there must not be taken for a window: a later start that got another answer
  // here would wait for, or trust in, a window that is gone.
  QCOMPARE(tressel::ui::handPathsOver(session.name(),
                                      std::vector<std::string>{tree.path("one").toStdString()}),
           Handover::kNoWindow);

  std::unique_ptr<PathHandoverServer> server = PathHandoverServer::listen(session.name());
  QVERIFY(server);
  QSignalSpy handed(server.get(), &PathHandoverServer::pathsHandedOver);
  QCOMPARE(StartProgram({tree.path("one")}, tree.root()).code, 0);
  // No waiting is needed: StartProgram ran this process's event loop until the program ended, and
  // with 0 it ends only after the server has the paths.
  QCOMPARE(handed.count(), 1);
  // The first signal's first argument. The server passes on the folder as it was named; listing
  // what lies below it is left to the window, which is absent here.
  QCOMPARE(handed.front().front().value<std::vector<std::string>>(),
           std::vector<std::string>{tree.path("one").toStdString()});
}

void PathHandoverTest::aLiveWindowsSocketIsLeftAlone() {
  Session session;
  std::unique_ptr<PathHandoverServer> first = PathHandoverServer::listen(session.name());
  QVERIFY(first);
  // The second attempt gets no server. It must also leave the socket file in place, since a start
  // finds the first window by that name alone; the hand-over below checks this.
  QVERIFY(!PathHandoverServer::listen(session.name()));
  // The first still answers.
  QSignalSpy handed(first.get(), &PathHandoverServer::pathsHandedOver);
  QProcess later;
  const QTemporaryDir empty;
  // The program is started without StartProgram so that the signal and the end of the process can
  // be waited for one after the other. The argument is an existing folder with nothing below it.
  later.start(QStringLiteral(TRESSEL_PROGRAM), {empty.path()});
  QVERIFY(handed.wait(kPatienceMs));
  QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, kPatienceMs);
  QCOMPARE(later.exitCode(), 0);
}

void PathHandoverTest::anotherUserCannotReachTheSocket_data() {
  QTest::addColumn<bool>("folderOpened");
  QTest::newRow("in its folder as made") << false;
  // The socket's own bits hold even where the folder would let another user in.
  QTest::newRow("in a folder others may enter") << true;
}

// Tries the socket as the user "nobody" from a forked child, whose exit code tells the outcome: 0
// for access denied, 1 for connected, 3 for not having become that user, 4 for some other failure.
// Only 0 passes, so the test has to run with the right to change its user.
void PathHandoverTest::anotherUserCannotReachTheSocket() {
  QFETCH(bool, folderOpened);
  Session session;
  std::unique_ptr<PathHandoverServer> server = PathHandoverServer::listen(session.name());
  QVERIFY(server);
  QSignalSpy handed(server.get(), &PathHandoverServer::pathsHandedOver);
  QSignalSpy connected(server.get(), &QObject::destroyed);
  if (folderOpened) {
    // Walks from the socket's folder up to the root and opens only folders below the temporary
    // path. With these at 0755 another user can get as far as the socket, and its own permission
    // bits alone decide.
    for (QString folder = session.folder(); folder != QStringLiteral("/");
         folder = QFileInfo(folder).path()) {
      if (folder.startsWith(QDir::tempPath() + QLatin1Char('/'))) {
        ::chmod(folder.toUtf8().constData(), 0755);
      }
    }
  }
  const passwd* nobody = ::getpwnam("nobody");
  QVERIFY(nobody != nullptr);
  // Built before the fork, as are the path and the user entry, so the child has little left to do
  // beyond system calls. The message is well formed and would be accepted if it got through.
  const auto frame = tressel::core::HandoverFrame(std::vector<std::string>{"/tmp"});
  QVERIFY(frame);
  const QByteArray path = session.name().toUtf8();

  // A child that is really another user: it tries to connect and send a message.
  const pid_t child = ::fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    // The group is changed first, because once the user has been given up the process may no
    // longer change its group. The last check makes sure that root's rights are really gone, since
    // root would pass any permission bits.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 || ::getuid() == 0) {
      ::_exit(3);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // Connecting to a socket file needs write permission on it, so the refusal shows here as
    // EACCES. The child leaves through _exit, which skips the destructors and buffers it shares in
    // copy with the parent.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::_exit(errno == EACCES ? 0 : 4);
    }
    (void)!::write(fd, frame->data(), frame->size());
    ::_exit(1);  // reached
  }
  int status = 0;
  QCOMPARE(::waitpid(child, &status, 0), child);
  QVERIFY(WIFEXITED(status));
  QCOMPARE(WEXITSTATUS(status), 0);
  // The window's own user still reaches it, and only that message arrives.
  QCOMPARE(StartProgram({QStringLiteral("/srv")}, QStringLiteral("/")).code, 0);
  // A message from the child would have been counted as well, making two, so one signal with
  // "/srv" shows that only the user's own start got through.
  QTRY_COMPARE(handed.count(), 1);
  QCOMPARE(handed.front().front().value<std::vector<std::string>>(),
           std::vector<std::string>{"/srv"});
}

void PathHandoverTest::malformedMessagesChangeNothing_data() {
  QTest::addColumn<QByteArray>("message");
  // Four bytes, highest first: 258 is 0x102 and becomes 00 00 01 02. The message begins with its
  // body's length in this form.
  const auto length = [](quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFFu);
    }
    return bytes;
  };
  const QByteArray header = QByteArray::fromStdString(std::string(tressel::core::kHandoverHeader));
  // A good body is the header line, the number of paths with a line feed, and then the paths, each
  // closed by a zero byte. The zero is added as an array of its own because a literal would be cut
  // off at it.
  const auto framed = [&length](const QByteArray& body) {
    return length(static_cast<quint32>(body.size())) + body;
  };
  // Without a length in front, the letters "hell" stand in its place: 0x68656C6C, about 1.75
  // billion.
  QTest::newRow("text") << QByteArray("hello, window\n");
  // One more than the greatest body allowed, followed by only some of the bytes announced: the
  // length alone must be enough to drop the connection.
  QTest::newRow("a length beyond the limit")
      << length(static_cast<quint32>(tressel::core::kHandoverMaxBodyBytes) + 1) +
             QByteArray(4096, 'x');
  // No body follows, so a server that believed the length would wait for 4 GB. Adding the four
  // length bytes to it in 32 bits would wrap round to 3.
  QTest::newRow("the greatest length") << length(0xFFFFFFFFu);
  QTest::newRow("another header") << framed("tressel-paths 9\n1\n/a" + QByteArray(1, '\0'));
  // The length and the header are right and the count says 1, but a second path follows; the first
  // must not be taken either.
  QTest::newRow("more paths than counted")
      << framed(header + "1\n/a" + QByteArray(1, '\0') + "/b" + QByteArray(1, '\0'));
  // Well formed but for the path itself. The window runs in another folder than the sender, so a
  // relative path would not name the same thing there.
  QTest::newRow("a relative path") << framed(header + "1\na" + QByteArray(1, '\0'));
  // Both parts would be well formed alone, but a connection carries one message: what follows the
  // first makes the whole of it refused.
  QTest::newRow("two messages in one")
      << framed(header + "1\n/a" + QByteArray(1, '\0')) + framed(header + "0\n");
}

void PathHandoverTest::malformedMessagesChangeNothing() {
  QFETCH(QByteArray, message);
  Session session;
  DialogAnswers answers;
  MainWindow window(tressel::ui::persianMainWindowDescription());
  window.folders().Append("before/");
  window.showViews();
  std::unique_ptr<PathHandoverServer> server = PathHandoverServer::listen(session.name());
  QVERIFY(server);
  tressel::ui::takeHandedOverPaths(*server, window);
  QSignalSpy handed(server.get(), &PathHandoverServer::pathsHandedOver);
  // Taken after the list has its "before/", so the comparison later also notices a list that was
  // emptied.
  const Shown before = ShownBy(window, answers);

  QLocalSocket sender;
  sender.connectToServer(session.name());
  QVERIFY(sender.waitForConnected(kPatienceMs));
  // The bytes leave while the next line turns the event loop, which also runs the server, as both
  // ends live in this process.
  sender.write(message);
  // The window drops the connection without an answer.
  QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QLocalSocket::UnconnectedState, kPatienceMs);
  QCOMPARE(sender.bytesAvailable(), 0);
  QCOMPARE(handed.count(), 0);
  QCOMPARE(ShownBy(window, answers), before);

  // And it still takes a good one afterwards.
  const QTemporaryDir empty;
  // A refused message must not stop the server from listening. The count of 1 after this start
  // also shows that the bad message was not passed on late.
  QCOMPARE(StartProgram({empty.path()}, empty.path()).code, 0);
  QTRY_COMPARE(handed.count(), 1);
}

QTEST_MAIN(PathHandoverTest)
#include "path_handover_test.moc"
