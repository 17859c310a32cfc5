#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/listing/job_parts.h"

namespace tressel::ui {

// FolderDialog1: the folder browser over the main window. It keeps the folder last
// confirmed in it (its Directory) until the program ends and opens with that
// folder selected.
class FolderBrowserDialog final : public core::FolderBrowser {
 public:
  // `before_open` runs just before the dialog opens.
  FolderBrowserDialog(QWidget& owner, std::function<void()> before_open);

  std::optional<std::string> Execute() override;

  // The folder last confirmed; empty before the first confirmation.
  const QString& Directory() const { return directory_; }

 private:
  QWidget& owner_;
  std::function<void()> before_open_;
  QString directory_;
};

}  // namespace tressel::ui
