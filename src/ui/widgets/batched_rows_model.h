#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>

namespace tressel::ui {

// A flat model whose appended rows reach the views in batches. A listing appends
// tens of thousands of rows inside one handler; announcing each would make the
// views relayout as often. The window calls showAppended() of the derived model
// when a handler ends and before any dialog opens; until then the views see the
// rows they were last told of, while the core sees every row.
template <class QtModel>
class BatchedRowsModel : public QtModel {
 public:
  using QtModel::QtModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_shownRows;
  }

 protected:
  // Announces the rows from the last one shown up to `count` in one insertion.
  void showRowsUpTo(int count) {
    if (count == m_shownRows) {
      return;
    }
    this->beginInsertRows(QModelIndex(), m_shownRows, count - 1);
    m_shownRows = count;
    this->endInsertRows();
  }

  // Inside a reset or a removal: the views are told of every row there is.
  void setShownRows(int count) { m_shownRows = count; }

  bool isShown(const QModelIndex& index) const {
    return index.isValid() && index.row() < m_shownRows;
  }

 private:
  int m_shownRows = 0;
};

}  // namespace tressel::ui
