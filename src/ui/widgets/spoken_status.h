#pragma once

#include <QString>
#include <QWidget>

namespace tressel::ui {

// A status message that screen readers speak as soon as it is given, wherever the
// focus is and without moving it: an empty notification in the window, shown anew
// with each message as its name. Sighted users see the change where it happens.
class SpokenStatus final : public QWidget {
  Q_OBJECT

 public:
  explicit SpokenStatus(QWidget* parent);

  // Says `message` now, or, right after a dialog has closed, once the screen reader
  // has had a moment to present the window the focus went back to: meanwhile it
  // skips what is not about the focus. Of messages given in that moment, the last.
  void say(const QString& message);

 private:
  void sayNow();

  QString m_waiting;
  bool m_waitScheduled = false;
};

}  // namespace tressel::ui
