#include "ui/widgets/auto_size_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "ui/widgets/accessible_interfaces.h"
#include "ui/widgets/reading_direction.h"

namespace tressel::ui {

namespace {

// Places and widths are held within the largest size a widget may have: far beyond
// any screen, and small enough that a place plus a width never overflows an int,
// whatever box or text the label was given. What is clamped here is summed in 64 bits.
int withinReach(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

}  // namespace

AutoSizeLabel::AutoSizeLabel(const QString& text, const QRect& design_box,
                             Qt::LayoutDirection direction, QWidget* parent)
    : QLabel(parent),
      // The right edge is right() + 1, not left() + width(): QRect's width() is
      // itself a sum that can overflow.
      m_anchorX(withinReach(direction == Qt::RightToLeft ? qint64{design_box.right()} + 1
                                                         : qint64{design_box.left()})),
      m_top(withinReach(design_box.top())) {
  // Before the first text, which makes the label's accessible interface.
  installAccessibleInterfaces();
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
  const int width = text().isEmpty() ? 0 : withinReach(std::max(0, sizeHint().width()));
  const int height = withinReach(std::max(0, fontMetrics().height()));
  // Anchor and width within reach: the left edge and QRect's sums stay within twice it.
  const int left = layoutDirection() == Qt::RightToLeft ? m_anchorX - width : m_anchorX;
  setGeometry(left, m_top, width, height);
}

}  // namespace tressel::ui
