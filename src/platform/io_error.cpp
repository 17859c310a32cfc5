#include "platform/io_error.h"

#include <cstring>

namespace tressel::platform {

namespace {

std::string Describe(int code) {
  switch (code) {
    case kErrorPathTooLong:
      return "path too long";
    case kErrorShortWrite:
      return "short write";
    case kErrorNotRegularFile:
      return "not a regular file";
    case kErrorFolderReplaced:
      return "not the folder that was listed there";
    default:
      return SystemErrorText(code);
  }
}

}  // namespace

IoError::IoError(int code, const std::string& context)
    : std::runtime_error(context + ": " + Describe(code)), code_(code) {}

IoError::IoError(int code, const std::string& context, std::string_view reason)
    : std::runtime_error(context + ": " + std::string(reason)), code_(code) {}

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tressel::platform
