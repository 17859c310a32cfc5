#pragma once

#include "core/geometry/screen_rect.h"

namespace tressel::core {

// An edge closer than this to the matching edge of the work area snaps onto it.
inline constexpr int kSnapDistance = 10;

// Where a window dragged to `window` comes to rest: each of its edges that lies
// less than kSnapDistance from the matching edge of `work_area`, inside or outside,
// is moved onto it, keeping the window's size. Edges are tested left, top, right,
// bottom, so on one axis the later edge wins.
constexpr ScreenRect SnapToWorkArea(ScreenRect window, const ScreenRect& work_area) {
  const auto near = [](int a, int b) { return a - b < kSnapDistance && b - a < kSnapDistance; };
  const auto shift_x = [&window](int dx) {
    window.left += dx;
    window.right += dx;
  };
  const auto shift_y = [&window](int dy) {
    window.top += dy;
    window.bottom += dy;
  };
  if (near(window.left, work_area.left))
    shift_x(work_area.left - window.left);
  if (near(window.top, work_area.top))
    shift_y(work_area.top - window.top);
  if (near(window.right, work_area.right))
    shift_x(work_area.right - window.right);
  if (near(window.bottom, work_area.bottom))
    shift_y(work_area.bottom - window.bottom);
  return window;
}

}  // namespace tressel::core
