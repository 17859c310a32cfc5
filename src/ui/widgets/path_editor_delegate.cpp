#include "ui/widgets/path_editor_delegate.h"

#include <QLineEdit>
#include <QMenu>

namespace tressel::ui {

PathEditorDelegate::PathEditorDelegate(Qt::LayoutDirection menu_direction, QObject* parent)
    : QStyledItemDelegate(parent), m_menuDirection(menu_direction) {}

QWidget* PathEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr) {
    return editor;
  }
  // A menu takes its parent's direction when it pops up unless it has one of its
  // own; the line's is left to right.
  line->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(line, &QWidget::customContextMenuRequested, line,
          [line, direction = m_menuDirection](const QPoint& position) {
            QMenu* menu = line->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setLayoutDirection(direction);
            menu->popup(line->mapToGlobal(position));
          });
  return editor;
}

}  // namespace tressel::ui
