/*
 * Runs a modal file picker, built afresh for each call, and hands back the chosen paths as UTF-8
 * strings with the platform's own separators, or nullopt when the user cancels.
 */
#include "ui/dialogs/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "ui/dialogs/modal_seam.h"

namespace tressel::ui {

OpenFileDialog::OpenFileDialog(QWidget& owner, std::function<void()> before_open)
    : m_owner(owner), m_beforeOpen(std::move(before_open)) {}

std::optional<std::vector<std::string>> OpenFileDialog::Execute() {
  QFileDialog dialog(&m_owner);
  dialog.setObjectName(QStringLiteral("OpenFile"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // "*" is every file here; "*.*" would leave out names without a dot.
  dialog.setNameFilter(QString::fromLatin1(kNameFilter));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setSizeGripEnabled(true);

  // Calling an empty std::function throws, so a missing callback is skipped; otherwise it finishes
  // before execModal starts to block.
  if (m_beforeOpen) {
    m_beforeOpen();
  }
  if (execModal(dialog) != QDialog::Accepted) {
    return std::nullopt;
  }
  std::vector<std::string> chosen;
  for (const QString& file : dialog.selectedFiles()) {
    chosen.push_back(QDir::toNativeSeparators(file).toStdString());
  }
  return chosen;
}

}  // namespace tressel::ui
