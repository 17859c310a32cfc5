#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The current directory set to a fresh temporary folder while it lives, for tests of
// what the program writes into its current directory.
class InTemporaryDirectory {
 public:
  InTemporaryDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~InTemporaryDirectory() { QDir::setCurrent(previous_); }
  InTemporaryDirectory(const InTemporaryDirectory&) = delete;
  InTemporaryDirectory& operator=(const InTemporaryDirectory&) = delete;

  QString ModulePath() const { return dir_.filePath(QStringLiteral("Tressel.ENU")); }

  // An empty file where the language module goes: the window then writes none.
  bool PlaceEmptyModule() const {
    QFile module(ModulePath());
    return module.open(QIODevice::WriteOnly);
  }

 private:
  QTemporaryDir dir_;
  QString previous_;
};
