#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QString>
#include <vector>

#include "core/listing/job_lists.h"
#include "ui/widgets/batched_rows_model.h"

namespace tressel::ui {

// The source file list behind the window's table: two columns, the path (editable
// in place) and the file name. Appended rows reach the views in batches
// (BatchedRowsModel); the core sees every row.
class SourceFileModel final : public BatchedRowsModel<QAbstractTableModel>,
                              public core::SourceFileList {
  Q_OBJECT

 public:
  SourceFileModel(QString pathHeader, QString nameHeader, QObject* parent = nullptr);

  // The view's selection, read by SelectedRows().
  void setSelectionModel(QItemSelectionModel* selection);

  // core::SourceFileList
  int Count() const override;
  std::string PathAt(int position) const override;
  void AppendRow(const std::string& path) override;
  std::vector<int> SelectedRows() const override;
  void RemoveEntries(std::span<const int> rows) override;

  // Announces the rows appended since the last call.
  void showAppended();

  // QAbstractTableModel; rowCount() counts the rows shown.
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  static constexpr int kPathColumn = 0;
  static constexpr int kNameColumn = 1;

 private:
  QString m_pathHeader;
  QString m_nameHeader;
  QPointer<QItemSelectionModel> m_selection;
  std::vector<core::SourceEntry> m_rows;
};

}  // namespace tressel::ui
