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

  // Whether a click does something: assistive technology then reads the logo as
  // a button with a press action, which press() carries out.
  void setPressable(bool pressable) { m_pressable = pressable; }
  bool isPressable() const { return m_pressable; }
  void press() { emit clicked(); }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool m_pressed = false;
  bool m_pressable = false;
};

}  // namespace tressel::ui
