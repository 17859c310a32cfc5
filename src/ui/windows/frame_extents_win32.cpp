// Frame extents on Windows: Qt knows the frame once it has created the native
// window. A window not created yet is not created here, nor is a stand-in: either,
// made before the window is shown, changes how it is activated when it is (seen
// under Wine: keys went to another window). So none then, and the caller leaves
// the frame to Qt.

#include <QWidget>

#include "ui/windows/frame_extents.h"

namespace tressel::ui {

QMargins frameExtents(QWidget& window) {
  if (!window.testAttribute(Qt::WA_WState_Created)) {
    return {};
  }
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

}  // namespace tressel::ui
