#pragma once

#include <string_view>

#include "core/listing/job_lists.h"

namespace tressel::core {

// Attribute bits of the attribute filter.
inline constexpr int kAttributeHidden = 2;
inline constexpr int kAttributeSystem = 4;
inline constexpr int kAttributeDirectory = 16;

// Fills `target` with the folders below the folder that `listing_text` names.
//
// `target` is emptied first. The listing text is split at its last separator into
// a folder part F (a separator is added when it lacks one) and a file-name mask.
// The folders below F are appended in pre-order, siblings in byte order of their
// names, each as F + the names leading to it, each name followed by a separator;
// F itself never. An entry passes unless it carries the hidden, system or directory
// attribute that `attribute_filter` lacks; a folder that does not pass is neither
// listed nor entered. A folder that cannot be read is listed, nothing below it.
// A folder already on the path from F down to it (a link back, a bind mount) is
// neither listed nor entered, so the walk always ends. Then the entries of F
// whose names match the mask ('*' and '?') are appended as F + name; an empty
// mask matches nothing.
//
// `store_full_paths` false leaves F off each entry. `walk_subfolders` false lists
// only F's own subfolders. `max_depth` above 0 lists nothing deeper than that
// many levels below F; 0 (or less) sets no limit.
//
// A listing text that names no folder gives an empty target, not a failure.
// Failures of `target` (ListInsertError, memory) reach the caller, with the entries
// appended so far kept.
void CollectSubfolders(std::string_view listing_text, int attribute_filter,
                       FolderListTarget& target, bool store_full_paths, bool walk_subfolders,
                       int max_depth);

// The filter and switches with which the window lists a folder.
inline constexpr int kFolderListingFilter = kAttributeDirectory;

}  // namespace tressel::core
