#pragma once

#include <string>
#include <vector>

namespace tressel::platform {

// Whether a file (not a folder) exists at `path`. A symbolic link counts only when
// its target can be opened for reading. When the entry's attributes cannot be read
// for a reason other than its absence, a search of its folder decides. Never throws.
bool FileExists(const std::string& path);

// The names of the entries of `folder` ("." and ".." left out), in the order the
// system gives them; empty when the folder cannot be read. Never throws.
std::vector<std::string> EntryNamesIn(const std::string& folder);

// Marks a file hidden and system (and nothing else) where the platform has those
// attributes; Linux has none, so there it does nothing. The result is not reported.
void SetHiddenSystemAttributes(const std::string& path) noexcept;

}  // namespace tressel::platform
