#pragma once

#include <string>
#include <string_view>

namespace tressel::cli {

// `name` as it may be shown on a terminal: unchanged when it is valid UTF-8 without
// control characters; otherwise quoted as $'...' with every control character and
// every byte of invalid UTF-8 escaped (\n, \t, \033, ...), so that no name can move
// the cursor, change colours or pass for another.
std::string ShownName(std::string_view name);

}  // namespace tressel::cli
