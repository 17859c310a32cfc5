#pragma once

// The program itself started in a fresh temporary current directory, and watched
// from outside as a user would: its processes by their executable and current
// directory in /proc. What the start-up tests share on X11 and on Wayland.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

// How long only a broken program makes a test wait for its processes.
inline constexpr int kProgramPatienceMs = 30000;

// The running processes of `program` whose current directory is `directory`.
QList<qint64> ProgramsIn(const QString& directory, const QString& program);

// A file's bytes, or "<unreadable>".
QByteArray ReadAll(const QString& path);

// One start of the program: where, as what, on which Qt platform, in which
// language. Every process of it that is still running at the end is ended.
class Run {
 public:
  explicit Run(QString program, const QString& platform = QStringLiteral("xcb"));
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void SetEnvironment(const QString& name, const QString& value);
  void SetDirectory(const QString& directory) { m_directory = directory; }
  QString directory() const { return m_directory.isEmpty() ? m_here.path() : m_directory; }
  QString ModulePath() const { return directory() + QStringLiteral("/Tressel.ENU"); }

  // Starts the program, as the user nobody when `as_nobody`.
  void Start(bool as_nobody = false);

  QProcess& first() { return m_process; }
  // The pid the first process had; QProcess forgets it once the process ends.
  qint64 firstPid() const { return m_firstPid; }
  QList<qint64> Running() const { return ProgramsIn(directory(), m_program); }

 private:
  QTemporaryDir m_here;
  QString m_directory;
  QString m_program;
  QProcessEnvironment m_environment;
  QProcess m_process;
  qint64 m_firstPid = 0;
};

// After a first start: waits for the first copy to end and then for the one copy
// it started; that copy's pid, or 0. States only, never a quiet spell: on a loaded
// machine the first copy may run alone for seconds before it starts the next.
qint64 AwaitNewCopy(Run& run, int patience_ms = kProgramPatienceMs);

// Waits until the first process of `run` runs the program itself (not a launcher
// that execs it, such as setpriv); its pid, or 0.
qint64 AwaitProgram(Run& run);

// Pids of `run` seen while watching for `ms` milliseconds.
QSet<qint64> PidsSeenDuring(const Run& run, int ms);

// "running: " and the pids, for failure messages.
QString Pids(const QList<qint64>& pids);
