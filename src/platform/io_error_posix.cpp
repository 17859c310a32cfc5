#include <cstring>

#include "platform/io_error.h"

namespace tressel::platform {

namespace {

// strerror_r comes in two forms; either leaves the text where it says. Unlike
// strerror, it is safe while copies run on several threads.
[[maybe_unused]] const char* TextOf(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* TextOf(const char* result, const char*) {
  return result;
}

}  // namespace

std::string SystemErrorText(int code) {
  char buffer[256] = {};
  std::string text = TextOf(::strerror_r(code, buffer, sizeof buffer), buffer);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tressel::platform
