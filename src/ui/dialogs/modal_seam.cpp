#include "ui/dialogs/modal_seam.h"

#include <QDialog>
#include <utility>

namespace tressel::ui {
namespace {

ModalAnswerer& installedAnswerer() {
  static ModalAnswerer answerer;
  return answerer;
}

}  // namespace

void setModalAnswerer(ModalAnswerer answerer) {
  installedAnswerer() = std::move(answerer);
}

int execModal(QDialog& dialog) {
  // A copy: the answerer may install another one while it runs (a nested notice).
  const ModalAnswerer answerer = installedAnswerer();
  if (answerer) {
    return answerer(dialog);
  }
  return dialog.exec();
}

}  // namespace tressel::ui
