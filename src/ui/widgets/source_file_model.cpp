#include "ui/widgets/source_file_model.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/path_text.h"

namespace tressel::ui {
namespace {

// Above this many separate runs of rows, one reset is cheaper for the views than
// a removal per run; after removing the selection no row is selected either way.
constexpr std::size_t kMostRemovalsOneByOne = 64;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SourceFileModel::SourceFileModel(QString path_header, QString name_header, QObject* parent)
    : QAbstractTableModel(parent),
      path_header_(std::move(path_header)),
      name_header_(std::move(name_header)) {}

void SourceFileModel::SetSelectionModel(QItemSelectionModel* selection) {
  selection_ = selection;
}

int SourceFileModel::Count() const {
  return static_cast<int>(rows_.size());
}

std::string SourceFileModel::PathAt(int position) const {
  return rows_.at(static_cast<std::size_t>(position)).path;
}

void SourceFileModel::AppendRow(const std::string& path) {
  if (rows_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw core::ListInsertError();
  }
  rows_.push_back({path, std::string(platform::FileNameOf(path))});
}

std::vector<int> SourceFileModel::SelectedRows() const {
  std::vector<int> rows;
  if (selection_ == nullptr) {
    return rows;
  }
  for (const QItemSelectionRange& range : selection_->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void SourceFileModel::RemoveRows(std::span<const int> rows) {
  ShowAppended();
  // Runs of neighbouring rows, as [first, last].
  std::vector<std::pair<int, int>> runs;
  for (const int row : rows) {
    if (row < 0 || row >= Count()) {
      continue;
    }
    if (!runs.empty() && runs.back().second + 1 == row) {
      runs.back().second = row;
    } else {
      runs.emplace_back(row, row);
    }
  }
  if (runs.empty()) {
    return;
  }
  if (runs.size() > kMostRemovalsOneByOne) {
    beginResetModel();
    std::vector<bool> doomed(rows_.size(), false);
    for (const auto& [first, last] : runs) {
      std::fill(doomed.begin() + first, doomed.begin() + last + 1, true);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (!doomed[i]) {
        rows_[kept++] = std::move(rows_[i]);
      }
    }
    rows_.resize(kept);
    shown_ = Count();
    endResetModel();
    return;
  }
  // From the last run to the first, so that the earlier positions stay valid.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    beginRemoveRows(QModelIndex(), run->first, run->second);
    rows_.erase(rows_.begin() + run->first, rows_.begin() + run->second + 1);
    shown_ = Count();
    endRemoveRows();
  }
}

void SourceFileModel::ShowAppended() {
  const int count = Count();
  if (count == shown_) {
    return;
  }
  beginInsertRows(QModelIndex(), shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

int SourceFileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int SourceFileModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant SourceFileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) {
    return {};
  }
  const core::SourceEntry& row = rows_[static_cast<std::size_t>(index.row())];
  return FromUtf8(index.column() == kPathColumn ? row.path : row.name);
}

QVariant SourceFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return section == kPathColumn ? path_header_ : name_header_;
}

Qt::ItemFlags SourceFileModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kPathColumn) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool SourceFileModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != kPathColumn ||
      index.row() >= shown_) {
    return false;
  }
  // The typed text becomes the path as it stands; the name column keeps its text.
  const QByteArray path = value.toString().toUtf8();
  rows_[static_cast<std::size_t>(index.row())].path.assign(path.constData(),
                                                           static_cast<std::size_t>(path.size()));
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

}  // namespace tressel::ui
