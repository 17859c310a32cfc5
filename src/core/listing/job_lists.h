#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/listing/list_views.h"

namespace tressel::core {

// Thrown by a list that refuses another entry; the message is the platform's
// "Unable to insert a line".
class ListInsertError : public std::runtime_error {
 public:
  ListInsertError() : std::runtime_error("Unable to insert a line") {}
};

// What a folder listing writes to: emptied first, then appended to.
class FolderListTarget {
 public:
  virtual ~FolderListTarget() = default;
  virtual void Clear() = 0;
  // May throw ListInsertError.
  virtual void Append(std::string entry) = 0;
};

// The destination folder list: ordered texts, duplicates allowed.
class FolderList : public FolderEntries, public FolderListTarget {};

// One row of the source file list.
struct SourceEntry {
  std::string path;  // read by the copy run; the user may edit it in place
  std::string name;  // taken from the path when the row is added; display only
};

// The source file list: ordered rows, duplicates allowed, a selection of rows.
class SourceFileList : public SourcePaths {
 public:
  // Appends a row whose path is `path` and whose name is the file name of `path`.
  // May throw; a row appended before a failure stays.
  virtual void AppendRow(const std::string& path) = 0;
  // Positions of the selected rows, in list order.
  virtual std::vector<int> SelectedRows() const = 0;
  // Removes the given rows (ascending positions); the others keep their order.
  virtual void RemoveEntries(std::span<const int> rows) = 0;
};

}  // namespace tressel::core
