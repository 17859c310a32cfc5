#pragma once

#include <QLabel>

namespace tressel::ui {

// A label that sizes itself to its text on one line and keeps the edge at the
// start of its reading direction: the right edge of its design box right to left,
// the left edge left to right. No background of its own. Its text is laid out in
// the window's direction when it holds any letter of the window's script
// (paragraphDirection), not in the direction of its first letter.
class AutoSizeLabel : public QLabel {
  Q_OBJECT

 public:
  // `design_box`: left, top and width as designed for the right-to-left window;
  // `direction`: the window's reading direction.
  AutoSizeLabel(const QString& text, const QRect& design_box, Qt::LayoutDirection direction,
                QWidget* parent);

  // Replaces the text and places the label anew.
  void setCaption(const QString& text);

  // The edge the label keeps, in its parent's coordinates.
  int anchorX() const { return m_anchorX; }

  // The base direction its text is laid out in.
  Qt::LayoutDirection textDirection() const;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeAtAnchor();

  int m_anchorX;
  int m_top;
};

}  // namespace tressel::ui
