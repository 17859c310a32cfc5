// A small program that carries a file version (or none) and prints the version text
// it reads from its own executable file, or the failure's message.
#include <cstdio>
#include <exception>

#include "core/startup/version_text.h"

int main() {
  try {
    std::printf("%s", tressel::core::FileVersionText().c_str());
    return 0;
  } catch (const std::exception& failure) {
    std::printf("%s", failure.what());
    return 1;
  }
}
