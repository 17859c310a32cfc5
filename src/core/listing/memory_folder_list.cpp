#include "core/listing/memory_folder_list.h"

#include <cstring>

namespace tressel::core {

MemoryFolderList::MemoryFolderList(int capacity) : capacity_(capacity) {}

int MemoryFolderList::Count() const {
  return static_cast<int>(entries_.size());
}

std::string MemoryFolderList::EntryAt(int position) const {
  return std::string(ViewAt(position));
}

std::string_view MemoryFolderList::ViewAt(int position) const {
  return entries_.at(static_cast<std::size_t>(position));
}

void MemoryFolderList::Clear() {
  entries_.clear();
  blocks_.clear();
  block_used_ = kBlockSize;
}

void MemoryFolderList::Append(std::string entry) {
  if (Count() >= capacity_) {
    throw ListInsertError();
  }
  const std::size_t size = entry.size();
  if (size == 0) {
    entries_.emplace_back();
    return;
  }
  char* place = nullptr;
  if (size > kBlockSize / 4) {
    // A long text gets a block of its own, so that blocks stay well used. It goes
    // before the current block, which keeps its free room for the next entries.
    auto own = std::make_unique_for_overwrite<char[]>(size);
    place = own.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
  } else {
    if (kBlockSize - block_used_ < size) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      block_used_ = 0;
    }
    place = blocks_.back().get() + block_used_;
    block_used_ += size;
  }
  std::memcpy(place, entry.data(), size);
  entries_.emplace_back(place, size);
}

}  // namespace tressel::core
