#include "ui/dialogs/modal_seam.h"

#include <QDialog>
#include <utility>

namespace tressel::ui {
namespace {

ModalAnswerer& InstalledAnswerer() {
  static ModalAnswerer answerer;
  return answerer;
}

}  // namespace

void SetModalAnswerer(ModalAnswerer answerer) {
  InstalledAnswerer() = std::move(answerer);
}

int ExecModal(QDialog& dialog) {
  // A copy: the answerer may install another one while it runs (a nested notice).
  const ModalAnswerer answerer = InstalledAnswerer();
  if (answerer) {
    return answerer(dialog);
  }
  return dialog.exec();
}

}  // namespace tressel::ui
