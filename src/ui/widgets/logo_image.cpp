#include "ui/widgets/logo_image.h"

#include <QMouseEvent>

namespace tressel::ui {

LogoImage::LogoImage(QWidget* parent) : QLabel(parent), m_shortcut(this) {
  setScaledContents(true);
  setCursor(Qt::PointingHandCursor);
  m_shortcut.setContext(Qt::WindowShortcut);
  connect(&m_shortcut, &QShortcut::activated, this, [this] {
    if (m_pressable) {
      press();
    }
  });
}

void LogoImage::setLogo(const QPixmap& picture) {
  setPixmap(picture);
}

void LogoImage::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void LogoImage::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a press and a release of the left button both over the picture.
  const bool click = m_pressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  m_pressed = false;
  QLabel::mouseReleaseEvent(event);
  if (click) {
    emit clicked();
  }
}

}  // namespace tressel::ui
