/*
 * Gives the tests temporary folders, child processes and process counters through POSIX calls and
 * Linux's /proc. Children come from fork: one kind runs a function of the test and hands back its
 * exit code, the other turns into a program whose output reaches the parent through a pipe. The
 * counters are read afresh on every call, so a test compares two readings.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "test_support.h"

namespace tressel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the six X's, so it needs a string it may change, and the
  // path is read back from there.
  std::string pattern = (fs::temp_directory_path() / "tressel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  // Reachable for the unprivileged child of RunInChild.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

void MakeHidden(const std::string& path) {
  if (fs::path(path).filename().string().starts_with('.')) {
    return;
  }
  throw std::logic_error(path + " is not dot-named");
}

const char* PosixMeansMissing() {
  return "";
}

int RunInChild(const std::function<int()>& body, bool drop_privileges) {
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups are given up first, because changing them needs the privilege that setuid drops. If a
    // step fails, the child exits before `body` could run as root.
    if (drop_privileges && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(125);
    }
    int code = 126;
    // An exception must not leave this block, or the child would go on running the parent's tests;
    // it becomes exit code 127.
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
  // A child killed by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::pair<std::string, int> RunForOutput(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[256];
  ssize_t n = 0;
  // Ends once no write end is open, hence the parent's close above. The wait comes after it, since
  // a child that fills the pipe blocks until somebody reads.
  while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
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
  // Passes over the six characters of "syscr:"; strtoull skips the blank after them.
  return std::strtoull(content.c_str() + at + 6, nullptr, 10);
}

int OpenDescriptorCount() {
  int count = 0;
  // The iteration's own descriptor on the folder is among the entries counted.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace tressel::test
