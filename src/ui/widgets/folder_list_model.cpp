#include "ui/widgets/folder_list_model.h"

namespace tressel::ui {

FolderListModel::FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

int FolderListModel::Count() const {
  return m_entries.Count();
}

std::string FolderListModel::EntryAt(int position) const {
  return m_entries.EntryAt(position);
}

void FolderListModel::Clear() {
  beginResetModel();
  m_entries.Clear();
  m_shown = 0;
  endResetModel();
}

void FolderListModel::Append(std::string entry) {
  m_entries.Append(std::move(entry));
}

void FolderListModel::showAppended() {
  const int count = m_entries.Count();
  if (count == m_shown) {
    return;
  }
  beginInsertRows(QModelIndex(), m_shown, count - 1);
  m_shown = count;
  endInsertRows();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_shown;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown) {
    return {};
  }
  const std::string_view entry = m_entries.ViewAt(index.row());
  return QString::fromUtf8(entry);
}

}  // namespace tressel::ui
