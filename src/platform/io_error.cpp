#include "platform/io_error.h"

#include <cstring>

namespace tressel::platform {

namespace {

std::string Describe(int code, const std::string& context) {
  std::string text = context;
  text += ": ";
  if (code == kErrorPathTooLong) {
    text += "path too long";
  } else if (code == kErrorShortWrite) {
    text += "short write";
  } else {
    text += SystemErrorText(code);
  }
  return text;
}

}  // namespace

IoError::IoError(int code, const std::string& context)
    : std::runtime_error(Describe(code, context)), code_(code) {}

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tressel::platform
