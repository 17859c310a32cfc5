#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "platform/command_line.h"
#include "platform/wide_text.h"

namespace tressel::platform {

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  // argv holds the arguments in the ANSI code page, where a name outside it is
  // lost; the wide command line holds them as typed.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    return arguments;
  }
  for (int i = 1; i < count; ++i) {
    arguments.push_back(FromWide(wide[i]));
  }
  ::LocalFree(wide);
  return arguments;
}

void UseUtf8Console() {
  ::SetConsoleOutputCP(CP_UTF8);
}

void ReachStartingConsole() {
  const auto missing = [](DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  // A redirected output already reaches its file or pipe; only a missing one is
  // given the console, when there is one to attach to.
  const bool no_output = missing(STD_OUTPUT_HANDLE);
  const bool no_errors = missing(STD_ERROR_HANDLE);
  if ((!no_output && !no_errors) || !::AttachConsole(ATTACH_PARENT_PROCESS)) {
    return;
  }
  if (no_output) {
    std::freopen("CONOUT$", "w", stdout);
  }
  if (no_errors) {
    std::freopen("CONOUT$", "w", stderr);
  }
  UseUtf8Console();
}

}  // namespace tressel::platform
