#include "ui/startup/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <optional>

#include "platform/session_socket.h"

namespace tressel::ui {

void bringToFront(QWidget& window) {
  if (window.isMinimized()) {
    window.showNormal();
  }
  window.raise();
  window.activateWindow();
  // Where the desktop keeps the focus where it was, the taskbar asks for attention.
  QApplication::alert(&window);
}

struct SessionStart::Lock {
  explicit Lock(const QString& path) : file(path) {}
  QLockFile file;
};

SessionStart::SessionStart() {
  if (const std::optional<std::string> name = platform::SessionSocketName()) {
    m_name = QString::fromStdString(*name);
  }
  if (m_name.isEmpty()) {
    return;
  }
#ifdef _WIN32
  const QString lockPath = QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
#else
  const QString lockPath = m_name + QStringLiteral(".lock");
#endif
  m_lock = std::make_unique<Lock>(lockPath);
  // A start that holds it only decides and builds a window: a lock held longer
  // belongs to a start that hangs, and this one goes on without it.
  constexpr int kLockTimeoutMs = 30'000;
  if (!m_lock->file.tryLock(kLockTimeoutMs)) {
    m_lock.reset();
  }
}

SessionStart::~SessionStart() {
  release();
}

void SessionStart::release() {
  if (m_lock) {
    m_lock->file.unlock();
    m_lock.reset();
  }
}

}  // namespace tressel::ui
