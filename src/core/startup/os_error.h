#pragma once

#include <stdexcept>
#include <string>

namespace tressel::core {

// A call to the operating system failed. The message is the system's own wording
// for the code: "System Error.  Code: <code>.", a line break, the system's text
// (without trailing blanks, line breaks and full stops); for code 0, which names no
// error, "A call to an OS function failed".
class OsError : public std::runtime_error {
 public:
  explicit OsError(int code);

  int code() const noexcept { return code_; }

 private:
  int code_;
};

std::string OsErrorMessage(int code);

}  // namespace tressel::core
