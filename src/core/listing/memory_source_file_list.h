#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/listing/job_lists.h"

namespace tressel::core {

// The source file list held in memory, for the command-line program and the
// tests (the window keeps its own): rows of path and name, and a selection.
class MemorySourceFileList final : public SourceFileList {
 public:
  int Count() const override;
  std::string PathAt(int position) const override;
  void AppendRow(const std::string& path) override;
  std::vector<int> SelectedRows() const override;
  void RemoveEntries(std::span<const int> rows) override;

  const SourceEntry& RowAt(int position) const;
  // An edit of the path in place: the name stays as it was.
  void SetPath(int position, std::string path);
  void SetSelected(int position, bool selected);

 private:
  struct Row {
    SourceEntry entry;
    bool selected = false;
  };
  std::vector<Row> rows_;
};

}  // namespace tressel::core
