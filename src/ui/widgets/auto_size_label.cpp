#include "ui/widgets/auto_size_label.h"

#include <QEvent>

namespace tressel::ui {

AutoSizeLabel::AutoSizeLabel(const QString& text, const QRect& design_box,
                             Qt::LayoutDirection direction, QWidget* parent)
    : QLabel(parent),
      anchor_x_(direction == Qt::RightToLeft ? design_box.left() + design_box.width()
                                             : design_box.left()),
      top_(design_box.top()) {
  setLayoutDirection(direction);
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setMargin(0);
  setIndent(0);
  SetCaption(text);
}

void AutoSizeLabel::SetCaption(const QString& text) {
  setText(text);
  Place();
}

void AutoSizeLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    Place();
  }
}

void AutoSizeLabel::Place() {
  const int width = text().isEmpty() ? 0 : sizeHint().width();
  const int height = fontMetrics().height();
  const int left = layoutDirection() == Qt::RightToLeft ? anchor_x_ - width : anchor_x_;
  setGeometry(left, top_, width, height);
}

}  // namespace tressel::ui
