#include "ui/windows/window_font.h"

#include <QStringList>

namespace tressel::ui {

QFont windowFont(int pixel_size, QFont::Weight weight) {
  QFont font;
  // Qt takes each character from the first family that has it.
  font.setFamilies(QStringList{QStringLiteral("Tahoma"), QStringLiteral("Noto Sans"),
                               QStringLiteral("Noto Sans Arabic UI"),
                               QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  return font;
}

}  // namespace tressel::ui
