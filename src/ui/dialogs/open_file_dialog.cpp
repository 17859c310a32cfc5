#include "ui/dialogs/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "ui/dialogs/modal_seam.h"

namespace tressel::ui {

OpenFileDialog::OpenFileDialog(QWidget& owner, std::function<void()> before_open)
    : owner_(owner), before_open_(std::move(before_open)) {}

std::optional<std::vector<std::string>> OpenFileDialog::Execute() {
  QFileDialog dialog(&owner_);
  dialog.setObjectName(QStringLiteral("OpenFile"));
  // Qt's own dialog on every desktop, so that it behaves the same everywhere.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // "*" is every file here; "*.*" would leave out names without a dot.
  dialog.setNameFilter(QString::fromLatin1(kNameFilter));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setSizeGripEnabled(true);

  if (before_open_) {
    before_open_();
  }
  if (ExecModal(dialog) != QDialog::Accepted) {
    return std::nullopt;
  }
  std::vector<std::string> chosen;
  for (const QString& file : dialog.selectedFiles()) {
    chosen.push_back(QDir::toNativeSeparators(file).toStdString());
  }
  return chosen;
}

}  // namespace tressel::ui
