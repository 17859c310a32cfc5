#include "ui/widgets/auto_size_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include "ui/widgets/reading_direction.h"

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

Qt::LayoutDirection AutoSizeLabel::textDirection() const {
  return paragraphDirection(text(), layoutDirection());
}

void AutoSizeLabel::paintEvent(QPaintEvent* /*event*/) {
  // QLabel would lay plain text out in the direction of its first letter, so
  // "F6  ..." would read left to right on a right-to-left window. The text and
  // what it reports (accessibility, text()) stay as they are; only the layout
  // changes.
  const Qt::LayoutDirection direction = textDirection();
  const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) |
                    forcedDirectionFlag(direction);
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(),
                        foregroundRole());
}

void AutoSizeLabel::placeAtAnchor() {
  const int width = text().isEmpty() ? 0 : sizeHint().width();
  const int height = fontMetrics().height();
  const int left = layoutDirection() == Qt::RightToLeft ? m_anchorX - width : m_anchorX;
  setGeometry(left, m_top, width, height);
}

}  // namespace tressel::ui
