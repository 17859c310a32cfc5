#pragma once

#include <QAbstractListModel>

#include "core/listing/job_lists.h"
#include "core/listing/memory_folder_list.h"

namespace tressel::ui {

// The destination folder list behind the window's list view. A listing appends tens of
// thousands of entries inside one handler, so appended rows are announced to the
// view in one batch by showAppended() (the window calls it when a handler ends and
// before any dialog opens); Count() and EntryAt() always see every entry.
class FolderListModel final : public QAbstractListModel, public core::FolderList {
  Q_OBJECT

 public:
  explicit FolderListModel(QObject* parent = nullptr);

  // core::FolderList
  int Count() const override;
  std::string EntryAt(int position) const override;
  void Clear() override;
  void Append(std::string entry) override;

  // Announces the rows appended since the last call.
  void showAppended();

  // QAbstractListModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  core::MemoryFolderList m_entries;
  int m_shown = 0;  // rows the views know of
};

}  // namespace tressel::ui
