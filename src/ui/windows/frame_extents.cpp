#include "ui/windows/frame_extents.h"

#include <QWidget>

namespace tressel::ui {

void placeFrameAt(QWidget& window, const QPoint& corner, const QMargins& extents) {
  window.setGeometry(QRect(corner + QPoint(extents.left(), extents.top()), window.size()));
}

}  // namespace tressel::ui
