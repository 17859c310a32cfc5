#pragma once

#include <QWidget>
#include <functional>

#include "core/listing/job_parts.h"

namespace tressel::ui {

// The multi-select file-open dialog over the main window. One filter,
// shown as "All Format", that lists every file; resizable; no read-only box, no
// title, initial folder or default extension of its own.
class OpenFileDialog final : public core::FileDialog {
 public:
  // `before_open` runs just before the dialog opens (the window brings its views
  // up to date there).
  OpenFileDialog(QWidget& owner, std::function<void()> before_open);

  std::optional<std::vector<std::string>> Execute() override;

  // The filter in the dialog's own notation.
  static constexpr const char* kNameFilter = "All Format (*)";

 private:
  QWidget& m_owner;
  std::function<void()> m_beforeOpen;
};

}  // namespace tressel::ui
