#pragma once

#include <string>

namespace tressel::core {

// What a copy run reads of the source file list: the path column, by position.
class SourcePaths {
 public:
  virtual ~SourcePaths() = default;
  virtual int Count() const = 0;
  virtual std::string PathAt(int position) const = 0;
};

// What a copy run reads of the destination folder list, by position.
class FolderEntries {
 public:
  virtual ~FolderEntries() = default;
  virtual int Count() const = 0;
  virtual std::string EntryAt(int position) const = 0;
};

}  // namespace tressel::core
