#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tressel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tressel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  // Reachable for the unprivileged child of RunInChild.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& relative) const {
  return (path_ / relative).string();
}

std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

void RecordingIndicator::SetMinimum(std::int32_t value) {
  minimum = value;
  log_.push_back(prefix_ + "min " + std::to_string(value));
}

void RecordingIndicator::SetMaximum(std::int32_t value) {
  maximum = value;
  log_.push_back(prefix_ + "max " + std::to_string(value));
}

void RecordingIndicator::SetPosition(std::int32_t value) {
  position = value;
  log_.push_back(prefix_ + "pos " + std::to_string(value));
  if (after_position) {
    after_position();
  }
}

int RunInChild(const std::function<int()>& body, bool drop_privileges) {
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (drop_privileges && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(125);
    }
    int code = 126;
    try {
      code = body();
    } catch (...) {
      code = 127;
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::uint64_t ReadCallsSoFar() {
  // One raw read per call: the kernel counts that read after producing the text,
  // so two calls in a row differ by exactly one.
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw std::runtime_error("no /proc/self/io");
  }
  char text[1024] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  const std::string content(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  const auto at = content.find("syscr:");
  if (at == std::string::npos) {
    throw std::runtime_error("no syscr in /proc/self/io");
  }
  return std::strtoull(content.c_str() + at + 6, nullptr, 10);
}

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace tressel::test
