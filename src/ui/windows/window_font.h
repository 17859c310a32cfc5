#pragma once

#include <QFont>

class QWidget;

namespace tressel::ui {

// The windows' font at `pixel_size` pixels (96 dots per inch). Tahoma where it is
// installed; otherwise Noto Sans for Latin text and Noto Sans Arabic for Persian,
// with DejaVu Sans behind both.
QFont windowFont(int pixel_size, QFont::Weight weight = QFont::Normal);

// Gives a title label both windows' title look: bold purple, `pixel_size` pixels of
// the window font.
void paintTitle(QWidget& label, int pixel_size);

// The size of every control's text unless a window says otherwise (8 points).
inline constexpr int kWindowFontPixels = 11;

}  // namespace tressel::ui
