#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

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

  // A key anywhere in the logo's window that presses it as a click does; assistive
  // technology reads it as the press action's key.
  void setShortcut(const QKeySequence& key) { m_shortcut.setKey(key); }
  QKeySequence shortcut() const { return m_shortcut.key(); }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QShortcut m_shortcut;
  bool m_pressed = false;
  bool m_pressable = false;
};

}  // namespace tressel::ui
