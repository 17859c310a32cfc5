#include <cstring>

#include "platform/io_error.h"

namespace tressel::platform {

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tressel::platform
