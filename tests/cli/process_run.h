#pragma once

#include <string>
#include <vector>

namespace tressel::test {

struct ProcessResult {
  int exit_code = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Standard error is a terminal (a pseudo-terminal the test reads) instead of a pipe.
  bool stderr_terminal = false;
  // Standard output goes to this file instead of a pipe, when set.
  std::string stdout_path;
};

// Runs `program` with `arguments`, standard input closed, and collects its output.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

}  // namespace tressel::test
