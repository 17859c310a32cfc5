#pragma once

#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/job_lists.h"

namespace tressel::core {

// The destination folder list held in memory, for the command-line program and
// the tests (the window keeps its own). Texts are packed into large blocks, so a
// list of many short paths takes little more than their bytes, and growing it
// never copies what is already there.
class MemoryFolderList final : public FolderList {
 public:
  // `capacity`: the most entries it accepts; one more throws ListInsertError,
  // like a list control that refuses another line.
  explicit MemoryFolderList(int capacity = std::numeric_limits<int>::max());

  int Count() const override;
  std::string EntryAt(int position) const override;
  void Clear() override;
  void Append(std::string entry) override;

  // The entry at `position` without a copy; valid until the list is cleared.
  std::string_view ViewAt(int position) const;

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  int capacity_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = kBlockSize;  // of the last block; full before the first
  std::deque<std::string_view> entries_;
};

}  // namespace tressel::core
