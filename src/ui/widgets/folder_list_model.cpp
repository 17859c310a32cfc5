#include "ui/widgets/folder_list_model.h"

namespace tressel::ui {

FolderListModel::FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

int FolderListModel::Count() const {
  return entries_.Count();
}

std::string FolderListModel::EntryAt(int position) const {
  return entries_.EntryAt(position);
}

void FolderListModel::Clear() {
  beginResetModel();
  entries_.Clear();
  shown_ = 0;
  endResetModel();
}

void FolderListModel::Append(std::string entry) {
  entries_.Append(std::move(entry));
}

void FolderListModel::ShowAppended() {
  const int count = entries_.Count();
  if (count == shown_) {
    return;
  }
  beginInsertRows(QModelIndex(), shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) {
    return {};
  }
  const std::string_view entry = entries_.ViewAt(index.row());
  return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

}  // namespace tressel::ui
