#pragma once

#include <cstdint>
#include <optional>

namespace tressel::platform {

// When a process began, in milliseconds on a clock that every process of this system
// reads alike (since boot on Linux, since 1601 on Windows), to the system's own
// resolution (10 ms on Linux). nullopt where the system does not tell.

// This process.
std::optional<std::int64_t> StartOfThisProcess();

// The process at the other end of a connected local connection: on POSIX the
// descriptor of a Unix domain socket, on Windows the server's handle of a named pipe.
std::optional<std::int64_t> StartOfPeer(std::intptr_t connection);

}  // namespace tressel::platform
