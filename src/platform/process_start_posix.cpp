#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process_start.h"

namespace tressel::platform {

namespace {

// The start of process `pid` from its stat line: its 22nd field, in clock ticks
// since boot. The second field, the program's name, may hold spaces and
// parentheses, so the fields are counted from the last ')'.
std::optional<std::int64_t> StartOfProcess(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return std::nullopt;
  }
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) {
      return std::nullopt;
    }
  }
  std::int64_t ticks = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (error != std::errc() || end != field.data() + field.size() || ticks_per_second <= 0) {
    return std::nullopt;
  }
  return ticks * 1000 / ticks_per_second;
}

}  // namespace

std::optional<std::int64_t> StartOfThisProcess() {
  return StartOfProcess(::getpid());
}

std::optional<std::int64_t> StartOfPeer(std::intptr_t connection) {
#ifdef SO_PEERCRED
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(static_cast<int>(connection), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      size != sizeof peer || peer.pid <= 0) {
    return std::nullopt;
  }
  return StartOfProcess(peer.pid);
#else
  (void)connection;
  return std::nullopt;
#endif
}

}  // namespace tressel::platform
