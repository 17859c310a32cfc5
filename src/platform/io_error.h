#pragma once

#include <stdexcept>
#include <string>

namespace tressel::platform {

// The one failure type of the file layer. `code()` is the operating system's error
// code (errno here, GetLastError() on Windows) or one of the program's own below.
class IoError : public std::runtime_error {
 public:
  IoError(int code, const std::string& context);

  int code() const noexcept { return code_; }

 private:
  int code_;
};

// A path longer than kMaxPathUnits UTF-16 code units (ERROR_PATH_NOT_FOUND on Windows).
inline constexpr int kErrorPathTooLong = 3;
// Fewer bytes were written than asked for.
inline constexpr int kErrorShortWrite = 101;
// A file ended before the size it had when it was opened.
#ifdef _WIN32
inline constexpr int kErrorEndedEarly = 38;  // ERROR_HANDLE_EOF
#else
inline constexpr int kErrorEndedEarly = 61;  // ENODATA
#endif

// The system's description of an error code, without trailing blanks, line breaks
// and full stops.
std::string SystemErrorText(int code);

}  // namespace tressel::platform
