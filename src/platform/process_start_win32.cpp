#include <windows.h>

#include "platform/process_start.h"

namespace tressel::platform {

namespace {

// The creation time of the process behind `process`, in milliseconds since 1601.
std::optional<std::int64_t> StartOf(HANDLE process) {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(process, &created, &ended, &kernel, &user)) {
    return std::nullopt;
  }
  const std::uint64_t hundreds_of_ns =
      (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
  return static_cast<std::int64_t>(hundreds_of_ns / 10'000);
}

}  // namespace

std::optional<std::int64_t> StartOfThisProcess() {
  return StartOf(::GetCurrentProcess());
}

std::optional<std::int64_t> StartOfPeer(std::intptr_t connection) {
  ULONG client = 0;
  if (!::GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(connection), &client)) {
    return std::nullopt;
  }
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, client);
  if (process == nullptr) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> start = StartOf(process);
  ::CloseHandle(process);
  return start;
}

}  // namespace tressel::platform
