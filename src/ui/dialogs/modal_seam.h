#pragma once

#include <QtGlobal>
#include <functional>

class QDialog;

namespace tressel::ui {

// Every modal dialog and notice of the program opens through execModal, so that a
// test can answer it instead of a user and never blocks.
//
// An answerer receives the dialog and returns its result. It may open the dialog
// itself and spin an event loop (to send keys while the dialog is really open), or
// answer without showing it.
using ModalAnswerer = std::function<int(QDialog&)>;

// Installs the answerer for every following execModal; an empty one restores the
// real dialog.exec().
void setModalAnswerer(ModalAnswerer answerer);

// Runs the dialog modally (or hands it to the installed answerer) and returns its
// result. When the dialog was opened from the active window, that window is active
// again afterwards, with the focus where it was.
int execModal(QDialog& dialog);

// Milliseconds since the last modal dialog closed; -1 before the first one.
qint64 sinceModalClosedMs();

}  // namespace tressel::ui
