#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace tressel::ui {

// The window's command button: a tinted body with a frame, an icon-font glyph in a
// square at the reading-direction end and the caption (setText) beside it. It never
// takes the keyboard focus; a left click runs clicked().
class GlyphButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit GlyphButton(QWidget* parent = nullptr);

  // The glyph is the icon font's character U+F000 + number.
  void setGlyphNumber(int number);
  int glyphNumber() const { return m_glyphNumber; }

  void setGlyphColor(const QColor& color);
  QColor glyphColor() const { return m_glyphColor; }

  QSize sizeHint() const override;

  // Where the glyph is centred: a square at the reading-direction end, inside the
  // frame.
  QRect glyphSquare() const;
  // Where the caption is centred and wrapped: the rest of the button, clear of the
  // frame and of the glyph's own ink.
  QRect captionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QFont glyphFont() const;
  QString glyph() const;

  int m_glyphNumber = 0;
  QColor m_glyphColor = Qt::black;
  bool m_hovered = false;
};

}  // namespace tressel::ui
