#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/listing/memory_folder_list.h"

namespace tressel::test {

// Makes each folder of `relative_paths` (with its parents) below `root`.
void MakeFolders(const std::string& root, std::initializer_list<std::string> relative_paths);

// Every entry of `list`, in order.
std::vector<std::string> EntriesOf(const core::MemoryFolderList& list);

// `prefix` before each of `names`.
std::vector<std::string> Prefixed(const std::string& prefix, std::vector<std::string> names);

}  // namespace tressel::test
