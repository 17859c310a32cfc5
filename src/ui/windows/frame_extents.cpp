#include "ui/windows/frame_extents.h"

#include <QWidget>

namespace tressel::ui {

void placeFrameAt(QWidget& window, const QPoint& corner, const QMargins& extents) {
  if (extents.isNull()) {
    // No frame known: Qt places the frame's corner there where it learns the frame
    // in time, the client's otherwise.
    window.move(corner);
    return;
  }
  window.setGeometry(QRect(corner + QPoint(extents.left(), extents.top()), window.size()));
}

void centreFrameOn(QWidget& window, const QRect& area) {
  const QMargins extents = frameExtents(window);
  const QSize frame = window.size().grownBy(extents);
  placeFrameAt(window,
               QPoint(area.left() + (area.width() - frame.width()) / 2,
                      area.top() + (area.height() - frame.height()) / 2),
               extents);
}

}  // namespace tressel::ui
