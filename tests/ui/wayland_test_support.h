#pragma once

// What the tests on the Wayland bed (wayland_bed.sh) share: keys pressed through
// KWin's fake-input protocol, the desktop's own word on whose keys are in force,
// and other programs (a focused window that reports its keys, a clipboard owner)
// run as processes that say when they are ready.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Only a broken desktop or program makes a test wait this long.
inline constexpr int kDeadline = 60000;

// Linux input key codes, as a keyboard sends them.
inline constexpr int kF5Code = 63;
inline constexpr int kF6Code = 64;
inline constexpr int kF7Code = 65;

// The argument that makes a test program the focus holder (RunFocusHolder).
inline constexpr char kFocusHolderMode[] = "--focus-holder";

// Whether the desktop's shortcut daemon has the keys of `component` (a portal
// session's token) in force: KWin's own answer, which the portal's may not match.
// A closed session's keys stay assigned there, but inactive: they reach the focused
// program again.
bool shortcutsActive(const QString& component);

// Whether this program's keys (the token of its portal sessions) are in force.
bool ourKeysActive();

// Presses and releases each key code in turn ("CODE" or "CODE:REPEATS") through
// fake-input; true when all were sent.
bool pressKeys(const QStringList& codes);

// A window that takes the focus and prints "KEY <name>" for every key it gets,
// after "READY" once it has the focus. Runs until killed.
int RunFocusHolder(int argc, char** argv);

// Another process, killed at the end, that says what it is doing on its standard
// output, one line at a time.
class Helper {
 public:
  // This test program again in `mode`.
  explicit Helper(const char* mode);
  // `program` with `arguments`, given `input` on its standard input.
  Helper(const QString& program, const QStringList& arguments, const QByteArray& input = {});
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool ready() { return waitForLine("READY"); }
  // Waits for `line` in its output; false when it ends or the deadline passes first.
  bool waitForLine(const QByteArray& line);
  QByteArray output();

 private:
  QProcess m_process;
  QByteArray m_output;
};

// Another program owning the clipboard with `bytes` in exactly `formats`; say
// waitForLine("OWNED") before counting on it.
class ClipboardOwner : public Helper {
 public:
  ClipboardOwner(const QStringList& formats, const QByteArray& bytes);
};
