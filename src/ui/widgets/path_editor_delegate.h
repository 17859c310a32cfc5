#pragma once

#include <QStyledItemDelegate>

namespace tressel::ui {

// Edits a source file's path in place with Qt's line edit. The path reads left to
// right like the list, but the editor's context menu reads in the window's
// direction: Persian menu words laid out left to right would push the shortcuts
// out over the menu's right edge.
class PathEditorDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  PathEditorDelegate(Qt::LayoutDirection menu_direction, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 private:
  Qt::LayoutDirection m_menuDirection;
};

}  // namespace tressel::ui
