#pragma once

#include <QObject>

class QAbstractItemModel;
class QAbstractItemView;

namespace tressel::ui {

// Makes a list say its current row whenever it takes the focus: Qt tells assistive
// technology only of the list itself when the row was already current, so a screen
// reader entering a filled list would not hear where it is. And once its rows have
// changed while it has the focus (a hot key refills it): the row a screen reader
// stood on is gone then, and until the focus moves it would read nothing at all.
class CurrentRowOnFocus final : public QObject {
  Q_OBJECT

 public:
  explicit CurrentRowOnFocus(QAbstractItemView& view);

  // Follows the rows of `model`, the view's.
  void followRowsOf(const QAbstractItemModel& model);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tellCurrentRow(bool or_the_list);
  void tellOnceRowsChanged();

  QAbstractItemView& m_view;
  bool m_tellingAfterRows = false;
};

}  // namespace tressel::ui
