#pragma once

#include <string>
#include <string_view>

namespace tressel::core {

// A failure's message as the application's failure box shows it: with a full stop
// added when its last character's code lies above that of the full stop (46), so
// letters, digits and non-ASCII characters get one; '.', ')', '-', line breaks and
// the empty message do not.
inline std::string WithFullStop(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') {
    shown += '.';
  }
  return shown;
}

}  // namespace tressel::core
