#pragma once

#include <string>
#include <string_view>

namespace tressel::core {

// The address as it is handed to the system's handler: every double quotation mark
// replaced by "%22", so that the address cannot end a quoted argument early.
inline std::string QuotesEscaped(std::string_view address) {
  std::string escaped;
  escaped.reserve(address.size());
  for (const char c : address) {
    if (c == '"') {
      escaped += "%22";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace tressel::core
