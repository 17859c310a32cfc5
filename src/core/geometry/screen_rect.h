#pragma once

namespace tressel::core {

// A rectangle on the screen by its four edges; right and bottom lie just past the
// last pixel, so width is right - left.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }

  friend constexpr bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace tressel::core
