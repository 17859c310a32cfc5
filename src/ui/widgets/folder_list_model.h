#pragma once

#include <QAbstractListModel>

#include "core/listing/job_lists.h"
#include "core/listing/memory_folder_list.h"
#include "ui/widgets/batched_rows_model.h"

namespace tressel::ui {

// The destination folder list behind the window's list view. Appended entries reach
// the view in batches (BatchedRowsModel); Count() and EntryAt() see every entry.
class FolderListModel final : public BatchedRowsModel<QAbstractListModel>, public core::FolderList {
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

  // QAbstractListModel; rowCount() counts the rows shown.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  core::MemoryFolderList m_entries;
};

}  // namespace tressel::ui
