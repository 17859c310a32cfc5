/*
 * Builds folder trees on disk and turns folder lists into plain strings that tests can compare.
 */
#include "listing_tree.h"

#include <filesystem>

#include "test_support.h"

namespace tressel::test {

void MakeFolders(const std::string& root, std::initializer_list<std::string> relative_paths) {
  for (const std::string& relative : relative_paths) {
    // A folder that already exists is no error, so the paths may overlap.
    std::filesystem::create_directories(PathOf(root) / PathOf(relative));
  }
}

std::vector<std::string> EntriesOf(const core::MemoryFolderList& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.Count(); ++i) {
    entries.push_back(list.EntryAt(i));
  }
  return entries;
}

// `names` is a copy, so the caller's vector stays unchanged.
std::vector<std::string> Prefixed(const std::string& prefix, std::vector<std::string> names) {
  for (std::string& name : names) {
    name.insert(0, prefix);
  }
  return names;
}

}  // namespace tressel::test
