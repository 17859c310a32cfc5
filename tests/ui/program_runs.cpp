/*
 * Starts a program with a controlled environment and finds its processes through /proc by
 * executable and current directory, not by parentage. The scan in ProgramsIn carries the rest: the
 * waiting functions poll it through Run::Running, and the destructor uses it to end copies that
 * QProcess knows nothing about. Environment and directory have to be set before Start, which also
 * records the first pid that AwaitNewCopy and AwaitProgram compare with.
 */
#include "program_runs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <csignal>
#include <utility>

namespace {

QString LinkTarget(const QString& path) {
  return QFileInfo(path).symLinkTarget();
}

}  // namespace

QList<qint64> ProgramsIn(const QString& directory, const QString& program) {
  QList<qint64> found;
  // The links in /proc show resolved paths, so a directory or program reached through a symbolic
  // link would never match unless resolved here as well.
  const QString wanted_cwd = QFileInfo(directory).canonicalFilePath();
  const QString wanted_exe = QFileInfo(program).canonicalFilePath();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) {
      continue;
    }
    const QString base = QStringLiteral("/proc/") + entry;
    QFile status(base + QStringLiteral("/stat"));
    // A zombie has ended already.
    if (status.open(QIODevice::ReadOnly) && status.readAll().contains(") Z ")) {
      continue;
    }
    if (LinkTarget(base + QStringLiteral("/exe")) == wanted_exe &&
        LinkTarget(base + QStringLiteral("/cwd")) == wanted_cwd) {
      found.push_back(pid);
    }
  }
  return found;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

Run::Run(QString program, const QString& platform) : m_program(std::move(program)) {
  m_environment = QProcessEnvironment::systemEnvironment();
  // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE can redirect translations, so all are
  // cleared before LANG is set below. A test may still put one back with SetEnvironment.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"}) {
    m_environment.remove(QString::fromLatin1(name));
  }
  // The program reads no command line: the platform is chosen by the environment.
  m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  m_environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
}

Run::~Run() {
  for (const qint64 pid : ProgramsIn(directory(), m_program)) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  m_process.kill();
  m_process.waitForFinished(5000);
}

void Run::SetEnvironment(const QString& name, const QString& value) {
  m_environment.insert(name, value);
}

void Run::Start(bool as_nobody) {
  m_process.setProcessEnvironment(m_environment);
  // The new copy that a first start begins inherits these channels; a pipe that
  // closed when the first copy ended would end it at its first message.
  m_process.setProcessChannelMode(QProcess::ForwardedChannels);
  m_process.setWorkingDirectory(directory());
  if (as_nobody) {
    // setpriv replaces itself with the program, so the pid stays the same while the executable
    // behind it changes.
    m_process.start(QStringLiteral("setpriv"),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "--", m_program});
  } else {
    m_process.start(m_program, {});
  }
  QVERIFY(m_process.waitForStarted());
  m_firstPid = m_process.processId();
}

qint64 AwaitNewCopy(Run& run, int patience_ms) {
  if (!run.first().waitForFinished(patience_ms)) {
    return 0;
  }
  const qint64 first = run.firstPid();
  qint64 pid = 0;
  const bool started = QTest::qWaitFor(
      [&] {
        const QList<qint64> running = run.Running();
        // Counts only when exactly one process runs and it is not the first one; with none or two,
        // pid stays 0 and the polling goes on.
        pid = running.size() == 1 && running.front() != first ? running.front() : 0;
        return pid != 0;
      },
      patience_ms);
  return started ? pid : 0;
}

qint64 AwaitProgram(Run& run) {
  const qint64 first = run.firstPid();
  const bool started =
      QTest::qWaitFor([&] { return run.Running().contains(first); }, kProgramPatienceMs);
  return started ? first : 0;
}

QSet<qint64> PidsSeenDuring(const Run& run, int ms) {
  QSet<qint64> seen;
  QElapsedTimer watch;
  watch.start();
  // Samples about every 100 ms, so a process that lives for less than that can go unseen.
  while (watch.elapsed() < ms) {
    for (const qint64 pid : run.Running()) {
      seen.insert(pid);
    }
    QTest::qWait(100);
  }
  return seen;
}

QString Pids(const QList<qint64>& pids) {
  QStringList texts;
  for (const qint64 pid : pids) {
    texts << QString::number(pid);
  }
  return QStringLiteral("running: ") + texts.join(QLatin1Char(' '));
}
