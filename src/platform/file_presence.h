#pragma once

#include <string>

namespace tressel::platform {

// Whether a file (not a folder) exists at `path`. A symbolic link counts only when
// its target can be opened for reading. When the entry's attributes cannot be read
// for a reason other than its absence, a search of its folder decides. Never throws.
bool FileExists(const std::string& path);

// Marks a file hidden and system (and nothing else) where the platform has those
// attributes; Linux has none, so there it does nothing. The result is not reported.
void SetHiddenSystemAttributes(const std::string& path) noexcept;

}  // namespace tressel::platform
