#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace tressel::platform {

// UTF-8 to UTF-16 and back for the wide Windows calls.
std::wstring ToWide(std::string_view utf8);
std::string FromWide(std::wstring_view wide);

}  // namespace tressel::platform
#endif
