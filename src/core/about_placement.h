#pragma once

namespace tressel::core {

// Rectangles on the screen, in pixels: left, top, width, height.
struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct WindowPlace {
  int left = 0;
  int top = 0;

  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Where the About window goes at its first showing: centred over the main window
// (halves truncated towards zero), then moved right or down onto the work area of
// the main window's monitor where it would lie left of or above it. The right and
// bottom edges are not clamped.
constexpr WindowPlace CentredOver(const WindowRect& main, int width, int height,
                                  const WindowRect& work_area) {
  int left = main.left + (main.width - width) / 2;
  int top = main.top + (main.height - height) / 2;
  if (left < work_area.left) {
    left = work_area.left;
  }
  if (top < work_area.top) {
    top = work_area.top;
  }
  return {left, top};
}

}  // namespace tressel::core
