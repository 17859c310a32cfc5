#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The current directory set to a fresh temporary folder while it lives, for tests of
// what the program writes into its current directory.
class InTemporaryDirectory {
 public:
  InTemporaryDirectory() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
  ~InTemporaryDirectory() { QDir::setCurrent(m_previous); }
  InTemporaryDirectory(const InTemporaryDirectory&) = delete;
  InTemporaryDirectory& operator=(const InTemporaryDirectory&) = delete;

  QString ModulePath() const { return m_dir.filePath(QStringLiteral("Tressel.ENU")); }

  // An empty file where the language module goes: the window then writes none.
  bool PlaceEmptyModule() const {
    QFile module(ModulePath());
    return module.open(QIODevice::WriteOnly);
  }

 private:
  QTemporaryDir m_dir;
  QString m_previous;
};
