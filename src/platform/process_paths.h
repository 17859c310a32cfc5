#pragma once

#include <string>

namespace tressel::platform {

// The full path of the running program's own executable file. Throws IoError.
std::string ExecutablePath();

// The process's current directory, as the system gives it. Throws IoError.
std::string CurrentDirectory();

}  // namespace tressel::platform
