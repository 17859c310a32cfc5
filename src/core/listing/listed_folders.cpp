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
  records_.clear();
  records_.shrink_to_fit();
  sorted_ = true;
}

void ListedFolders::Listed(std::string_view entry, const platform::FileIdentity& folder) {
  const Record record{HashOf(entry), folder};
  sorted_ = sorted_ && (records_.empty() || records_.back().hash <= record.hash);
  records_.push_back(record);
}

bool ListedFolders::IsAsListed(std::string_view folder_text,
                               const platform::FileIdentity& opened) const {
  const auto by_hash = [](const Record& a, const Record& b) { return a.hash < b.hash; };
  if (!sorted_) {
    std::sort(records_.begin(), records_.end(), by_hash);
    sorted_ = true;
  }
  const auto [first, last] =
      std::equal_range(records_.begin(), records_.end(), Record{HashOf(folder_text), {}}, by_hash);
  return first == last ||
         std::any_of(first, last, [&](const Record& record) { return record.identity == opened; });
}

}  // namespace tressel::core
