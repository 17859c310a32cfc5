#pragma once

#include <QLabel>

namespace tressel::ui {

// A picture stretched over its whole box, proportions not kept, under a hand
// cursor; a left click on it emits clicked().
class LogoImage : public QLabel {
  Q_OBJECT

 public:
  explicit LogoImage(QWidget* parent);

  void setLogo(const QPixmap& picture);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool m_pressed = false;
};

}  // namespace tressel::ui
