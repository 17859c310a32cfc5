/*
 * Builds the window font from a fallback list of families, and puts it in bold, with a purple text
 * colour, on title labels.
 */
#include "ui/windows/window_font.h"

#include <QColor>
#include <QPalette>
#include <QStringList>
#include <QWidget>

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

void paintTitle(QWidget& label, int pixel_size) {
  label.setFont(windowFont(pixel_size, QFont::Bold));
  // Works on a copy of the label's palette, so the roles other than WindowText keep their colours.
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(128, 0, 128));
  label.setPalette(palette);
}

}  // namespace tressel::ui
