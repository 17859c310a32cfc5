#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tressel::ui {

// The window's end of the hand-over: listens on the session's socket and tells the
// paths of every well-formed message (core/startup/path_handover.h), with when the
// start that sent them began, where the system tells; a malformed, oversized or
// stalled one is dropped without an answer and changes nothing.
// A local socket (QLocalServer) where Qt has one; where the program is built without
// it there is no hand-over, and every start opens a window of its own.
class PathHandoverServer final : public QObject {
  Q_OBJECT

 public:
  // Listens on `name`; a socket that a crashed window left behind is taken over.
  // Null when a live window listens there already, or the socket cannot be made.
  static std::unique_ptr<PathHandoverServer> listen(const QString& name);
  ~PathHandoverServer() override;

  const QString& name() const { return m_name; }

  // A connection that has not sent its whole message by then is dropped.
  static constexpr int kMessageTimeoutMs = 30'000;

 signals:
  void pathsHandedOver(const std::vector<std::string>& paths, std::optional<std::int64_t> started);

 private:
  struct Listener;
  explicit PathHandoverServer(const QString& name);

  QString m_name;
  std::unique_ptr<Listener> m_listener;
};

// Shows `window` in front, restored and active, as far as the desktop lets a
// program that the user did not just click bring itself forward.
void bringToFront(QWidget& window);

enum class Handover {
  kTaken,      // the running window took the paths
  kNoWindow,   // nothing listens: this start opens the window itself
  kUnanswered  // a window listens but did not take them
};

// The start's end: hands `paths` to the window listening on `name`.
Handover handPathsOver(const QString& name, std::span<const std::string> paths);

// The start's order: holds the session's start lock while it decides whether it
// hands its paths over or becomes the listening window, so that two starts at once
// never both open a window for paths, nor take a fresh socket for a stale one.
class SessionStart {
 public:
  SessionStart();  // takes the lock (briefly; a lock left by a crash is taken over)
  ~SessionStart();
  SessionStart(const SessionStart&) = delete;
  SessionStart& operator=(const SessionStart&) = delete;

  // The session's socket name; empty where the session has no private place.
  const QString& name() const { return m_name; }

  // Lets later starts decide.
  void release();

 private:
  struct Lock;
  QString m_name;
  std::unique_ptr<Lock> m_lock;
};

}  // namespace tressel::ui
