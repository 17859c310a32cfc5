#include "core/listing/listed_folders.h"

#include <algorithm>
#include <functional>

namespace tressel::core {

namespace {

std::uint64_t HashOf(std::string_view text) {
  return static_cast<std::uint64_t>(std::hash<std::string_view>{}(text));
}

}  // namespace

void ListedFolders::Clear() {
  folder_.clear();
  hashes_.clear();
  hashes_.shrink_to_fit();
  sorted_ = true;
  every_folder_below_ = false;
}

void ListedFolders::TakeEveryFolderBelow(std::string_view folder) {
  Clear();
  folder_.assign(folder);
  every_folder_below_ = true;
}

void ListedFolders::Began(std::string_view folder) {
  Clear();
  folder_.assign(folder);
}

void ListedFolders::Listed(std::string_view entry) {
  if (every_folder_below_ || !entry.starts_with(folder_)) {
    return;  // taken already, or never from a walk that began at folder_
  }
  const std::uint64_t hash = HashOf(entry.substr(folder_.size()));
  sorted_ = sorted_ && (hashes_.empty() || hashes_.back() <= hash);
  hashes_.push_back(hash);
}

std::optional<std::string_view> ListedFolders::PartBelow(std::string_view folder_text) const {
  if (every_folder_below_) {
    return folder_text.starts_with(folder_) ? std::optional(folder_text.substr(folder_.size()))
                                            : std::nullopt;
  }
  if (hashes_.empty() || !folder_text.starts_with(folder_)) {
    return std::nullopt;
  }
  PrepareLookUps();
  const std::string_view below = folder_text.substr(folder_.size());
  if (!std::binary_search(hashes_.begin(), hashes_.end(), HashOf(below))) {
    return std::nullopt;
  }
  return below;
}

void ListedFolders::PrepareLookUps() const {
  if (!sorted_) {
    std::sort(hashes_.begin(), hashes_.end());
    sorted_ = true;
  }
}

}  // namespace tressel::core
