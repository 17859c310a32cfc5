// A small program that carries a file version (or none) and prints the version text
// it reads from its own executable file, or the failure's message.
#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "core/startup/version_text.h"

int main() {
#ifdef _WIN32
  // The message's "\r\n" as it is, not with a second carriage return.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  try {
    std::printf("%s", tressel::core::FileVersionText().c_str());
    return 0;
  } catch (const std::exception& failure) {
    std::printf("%s", failure.what());
    return 1;
  }
}
