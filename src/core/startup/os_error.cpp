#include "core/startup/os_error.h"

#include "platform/io_error.h"

namespace tressel::core {

std::string OsErrorMessage(int code) {
  if (code == 0) {
    return "A call to an OS function failed";
  }
  // The message has a third, empty part where other callers add details.
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" +
         platform::SystemErrorText(code) + "";
}

OsError::OsError(int code) : std::runtime_error(OsErrorMessage(code)), code_(code) {}

}  // namespace tressel::core
