#pragma once

#include <string>

namespace tressel::platform {

// The full path of the running program's own executable file. Throws IoError.
std::string ExecutablePath();

// The process's current directory, as the system gives it. Throws IoError.
std::string CurrentDirectory();

// A start that names paths runs where its menu entry starts it. On Windows that is
// the program's own folder, where its module lies: Explorer starts a verb in the
// folder the user browses, where the first start would otherwise write a module of
// its own. Elsewhere the current directory stays: the file managers' entries start
// the program in its data folder themselves. Throws IoError.
void EnterFolderOfStartsWithPaths();

}  // namespace tressel::platform
