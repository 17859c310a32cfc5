#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/listing/job_parts.h"

namespace tressel::ui {

// The folder browser over the main window. It keeps the folder last
// confirmed in it (its directory) until the program ends and opens with that
// folder selected.
class FolderBrowserDialog final : public core::FolderBrowser {
 public:
  // `before_open` runs just before the dialog opens.
  FolderBrowserDialog(QWidget& owner, std::function<void()> before_open);

  std::optional<std::string> Execute() override;
  void Remember(const std::string& directory) override {
    m_directory = QString::fromStdString(directory);
  }

  // The folder last confirmed; empty before the first confirmation.
  const QString& directory() const { return m_directory; }

 private:
  QWidget& m_owner;
  std::function<void()> m_beforeOpen;
  QString m_directory;
};

}  // namespace tressel::ui
