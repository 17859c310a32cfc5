#include "ui/widgets/auto_size_label.h"

#include <QEvent>

namespace tressel::ui {

AutoSizeLabel::AutoSizeLabel(const QString& text, const QRect& design_box,
                             Qt::LayoutDirection direction, QWidget* parent)
    : QLabel(parent),
      m_anchorX(direction == Qt::RightToLeft ? design_box.left() + design_box.width()
                                             : design_box.left()),
      m_top(design_box.top()) {
  setLayoutDirection(direction);
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setMargin(0);
  setIndent(0);
  setCaption(text);
}

void AutoSizeLabel::setCaption(const QString& text) {
  setText(text);
  placeAtAnchor();
}

void AutoSizeLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    placeAtAnchor();
  }
}

void AutoSizeLabel::placeAtAnchor() {
  const int width = text().isEmpty() ? 0 : sizeHint().width();
  const int height = fontMetrics().height();
  const int left = layoutDirection() == Qt::RightToLeft ? m_anchorX - width : m_anchorX;
  setGeometry(left, m_top, width, height);
}

}  // namespace tressel::ui
