// Frame extents on Windows: the frame follows from the window's styles, which Qt
// applies when it creates a native window, so a stand-in with the same flags tells
// it before the window is shown. Not the window itself: created before it is shown,
// it is activated differently when it is (seen under Wine: the focus went astray).

#include <QWidget>

#include "ui/windows/frame_extents.h"

namespace tressel::ui {

QMargins frameExtents(QWidget& window) {
  QWidget probe(nullptr, window.windowFlags());
  probe.resize(window.size());
  probe.winId();
  const QRect frame = probe.frameGeometry();
  const QRect client = probe.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

}  // namespace tressel::ui
