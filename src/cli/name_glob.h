#pragma once

#include <string_view>

namespace tressel::cli {

// True when `name` matches the shell pattern `glob` as a whole: '*' any run of
// bytes, '?' any one byte, "[...]" one byte of a set with ranges ("[a-z]") and '!'
// or '^' to negate; a backslash takes the next byte as it is.
bool GlobMatches(std::string_view glob, std::string_view name);

}  // namespace tressel::cli
