#pragma once

#include "core/geometry/screen_rect.h"

namespace tressel::core {

struct WindowPlace {
  int left = 0;
  int top = 0;

  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Where the About window goes at its first showing: centred over the main window
// (halves truncated towards zero), then moved right or down onto the work area of
// the main window's monitor where it would lie left of or above it. The right and
// bottom edges are not clamped.
constexpr WindowPlace CentredOver(const ScreenRect& main, int width, int height,
                                  const ScreenRect& work_area) {
  int left = main.left + (main.Width() - width) / 2;
  int top = main.top + (main.Height() - height) / 2;
  if (left < work_area.left) {
    left = work_area.left;
  }
  if (top < work_area.top) {
    top = work_area.top;
  }
  return {left, top};
}

}  // namespace tressel::core
