// Frame extents on Windows: the frame follows from the window's styles, which Qt
// applies when it creates the native window, so the frame is known before showing.

#include <QWidget>

#include "ui/windows/frame_extents.h"

namespace tressel::ui {

QMargins frameExtents(QWidget& window) {
  window.winId();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

}  // namespace tressel::ui
