#include "ui/widgets/current_row_on_focus.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QItemSelectionModel>

namespace tressel::ui {

CurrentRowOnFocus::CurrentRowOnFocus(QAbstractItemView& view) : m_view(view) {
  m_view.installEventFilter(this);
}

bool CurrentRowOnFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_view && event->type() == QEvent::FocusIn) {
    // After the view's own handling, which may make a first row current.
    QMetaObject::invokeMethod(
        this, [this] { tellCurrentRow(/*or_the_list=*/false); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void CurrentRowOnFocus::followRowsOf(const QAbstractItemModel& model) {
  for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(&model, changed, this, &CurrentRowOnFocus::tellOnceRowsChanged);
  }
  connect(&model, &QAbstractItemModel::modelReset, this, &CurrentRowOnFocus::tellOnceRowsChanged);
}

void CurrentRowOnFocus::tellOnceRowsChanged() {
  // A command clears and refills in one go: told once, after it.
  if (!m_view.hasFocus() || m_tellingAfterRows) {
    return;
  }
  m_tellingAfterRows = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_tellingAfterRows = false;
        tellCurrentRow(/*or_the_list=*/true);
      },
      Qt::QueuedConnection);
}

void CurrentRowOnFocus::tellCurrentRow(bool or_the_list) {
  if (!m_view.hasFocus()) {
    return;
  }
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&m_view);
  if (view == nullptr) {
    return;
  }
  QAccessibleEvent focus(&m_view, QAccessible::Focus);
  // On the current row; where none is current (the list is empty), on the list
  // itself if asked: Qt has told of the list when it took the focus.
  const QModelIndex current = m_view.currentIndex();
  QAccessibleTableInterface* table = view->tableInterface();
  QAccessibleInterface* cell = table != nullptr && current.isValid()
                                   ? table->cellAt(current.row(), current.column())
                                   : nullptr;
  if (cell != nullptr) {
    focus.setChild(view->indexOfChild(cell));
  } else if (current.isValid() || !or_the_list) {
    return;
  }
  QAccessible::updateAccessibility(&focus);
}

}  // namespace tressel::ui
