#include "ui/startup/first_start.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>

#include "core/startup/module_file.h"
#include "platform/io_error.h"
#include "platform/process_paths.h"

namespace tressel::ui {

namespace {

struct Restart {
  QStringList arguments;
  bool requested = false;
};

Restart& restart() {
  static Restart state;
  return state;
}

}  // namespace

void setRestartPaths(const std::vector<std::string>& paths) {
  QStringList arguments;
  if (!paths.empty()) {
    arguments.append(QStringLiteral("--"));  // a path that looks like an option stays a path
  }
  for (const std::string& path : paths) {
    arguments.append(QString::fromStdString(path));
  }
  restart().arguments = arguments;
}

bool restartRequested() {
  return restart().requested;
}

bool writeModuleOnFirstStart(const QString& resource_path) {
  if (core::ModuleFilePresent()) {
    return false;
  }
  const QByteArray module = embeddedModuleBytes(resource_path);
  core::WriteModuleFile(std::as_bytes(std::span(module.constData(), module.size())));
  core::MarkModuleFile();
  return true;
}

void restartAndQuit() {
  try {
    // The program itself, not a command line: no shell ever reads it.
    QProcess::startDetached(QString::fromStdString(platform::ExecutablePath()),
                            restart().arguments);
  } catch (const platform::IoError&) {
    // The restart's result is not looked at; the module is in place for the next start.
  }
  restart().requested = true;
  // Posted, so that the loop, which is not running yet, takes it when it starts.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                            Qt::QueuedConnection);
}

}  // namespace tressel::ui
