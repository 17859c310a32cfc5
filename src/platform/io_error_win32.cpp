// The system's own wording for a Win32 error code: the codes here are
// GetLastError() values, which the C library's strerror() does not know.
#include <windows.h>

#include "platform/io_error.h"
#include "platform/wide_text.h"

namespace tressel::platform {

std::string SystemErrorText(int code) {
  wchar_t buffer[1024] = {};
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, static_cast<DWORD>(code), 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::string text = length == 0 ? "Unknown error " + std::to_string(static_cast<unsigned>(code))
                                 : FromWide(std::wstring_view(buffer, length));
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tressel::platform
