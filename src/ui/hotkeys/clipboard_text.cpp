#include "ui/hotkeys/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tressel::ui {

// Qt's clipboard never fails to open on X11 (an owner that does not answer gives an
// empty text), so this never throws core::ClipboardError there.
std::string QtClipboard::Text() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

}  // namespace tressel::ui
