#pragma once

#include <QRect>

#include "core/geometry/screen_rect.h"

namespace tressel::ui {

// A Qt rectangle as the core's screen rectangle, by its edges.
inline core::ScreenRect screenRectOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace tressel::ui
