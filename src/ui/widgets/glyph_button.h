#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tressel::ui {

// The window's command button: a tinted body with a frame, an icon-font glyph in a
// square at the reading-direction end and the caption (setText) beside it. It never
// takes the keyboard focus; a left click runs clicked().
class TscGPCharGlyphButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TscGPCharGlyphButton(QWidget* parent = nullptr);

  // The glyph is the icon font's character U+F000 + number.
  void setGlyphNumber(int number);
  int glyphNumber() const { return glyph_number_; }

  void setGlyphColor(const QColor& color);
  QColor glyphColor() const { return glyph_color_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int glyph_number_ = 0;
  QColor glyph_color_ = Qt::black;
  bool hovered_ = false;
};

}  // namespace tressel::ui
