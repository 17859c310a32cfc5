#include "ui/dialogs/folder_browser_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "ui/dialogs/modal_seam.h"

namespace tressel::ui {

FolderBrowserDialog::FolderBrowserDialog(QWidget& owner, std::function<void()> before_open)
    : owner_(owner), before_open_(std::move(before_open)) {}

std::optional<std::string> FolderBrowserDialog::Execute() {
  QFileDialog dialog(&owner_);
  dialog.setObjectName(QStringLiteral("FolderDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setSizeGripEnabled(true);
  if (!directory_.isEmpty()) {
    // Opens in the folder's parent with the folder itself chosen.
    dialog.selectFile(directory_);
  }

  if (before_open_) {
    before_open_();
  }
  if (ExecModal(dialog) != QDialog::Accepted) {
    return std::nullopt;
  }
  const QStringList chosen = dialog.selectedFiles();
  directory_ = chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.front());
  return directory_.toStdString();
}

}  // namespace tressel::ui
