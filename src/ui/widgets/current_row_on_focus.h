#pragma once

#include <QObject>

class QAbstractItemView;

namespace tressel::ui {

// Makes a list say its current row whenever it takes the focus: Qt tells assistive
// technology only of the list itself when the row was already current, so a screen
// reader entering a filled list would not hear where it is.
class CurrentRowOnFocus final : public QObject {
  Q_OBJECT

 public:
  explicit CurrentRowOnFocus(QAbstractItemView& view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tellCurrentRow();

  QAbstractItemView& m_view;
};

}  // namespace tressel::ui
