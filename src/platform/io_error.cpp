#include "platform/io_error.h"

namespace tressel::platform {

namespace {

std::string Describe(int code) {
  switch (code) {
#ifndef _WIN32
    // On Windows 3 is also ERROR_PATH_NOT_FOUND, which the system's text describes;
    // the length checks give their own reason.
    case kErrorPathTooLong:
      return "path too long";
#endif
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

}  // namespace tressel::platform
