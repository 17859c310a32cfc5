/*
 * Keeps the rows in one vector, so a position is an index and shifts down when an earlier row
 * goes. The selection is a flag inside the row and moves with it. What SelectedRows returns can go
 * straight to RemoveEntries, but is stale afterwards.
 */
#include "core/listing/memory_source_file_list.h"

#include "platform/path_text.h"

namespace tressel::core {

int MemorySourceFileList::Count() const {
  return static_cast<int>(rows_.size());
}

std::string MemorySourceFileList::PathAt(int position) const {
  return RowAt(position).path;
}

// The cast turns a negative position into a huge index, so at() throws for it too. The reference
// points into the vector: appending or removing rows can invalidate it.
const SourceEntry& MemorySourceFileList::RowAt(int position) const {
  return rows_.at(static_cast<std::size_t>(position)).entry;
}

void MemorySourceFileList::AppendRow(const std::string& path) {
  rows_.push_back({{path, std::string(platform::FileNameOf(path))}, false});
}

std::vector<int> MemorySourceFileList::SelectedRows() const {
  std::vector<int> selected;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) {
      selected.push_back(static_cast<int>(i));
    }
  }
  return selected;
}

void MemorySourceFileList::RemoveEntries(std::span<const int> rows) {
  // Marks first and compacts once, so the rows left keep their order and any set
  // of positions (repeated, out of order) removes exactly those rows.
  std::vector<bool> doomed(rows_.size(), false);
  // A bad position throws here, before any row has moved, so the list stays whole.
  for (const int row : rows) {
    doomed.at(static_cast<std::size_t>(row)) = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!doomed[i]) {
      // Avoids moving a row onto itself. Removing position 1 from A, B, C leaves A alone, moves C
      // from 2 to 1 and cuts the size to 2.
      if (kept != i) {
        rows_[kept] = std::move(rows_[i]);
      }
      ++kept;
    }
  }
  rows_.resize(kept);
}

void MemorySourceFileList::SetPath(int position, std::string path) {
  rows_.at(static_cast<std::size_t>(position)).entry.path = std::move(path);
}

void MemorySourceFileList::SetSelected(int position, bool selected) {
  rows_.at(static_cast<std::size_t>(position)).selected = selected;
}

}  // namespace tressel::core
