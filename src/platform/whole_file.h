#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tressel::platform {

// No bound on what ReadWholeFile() takes but the file system's.
inline constexpr std::uint64_t kAnySize = std::numeric_limits<std::int64_t>::max();

// The bytes of the regular file at `path`, read whole; nullopt when it cannot be: it
// is no regular file (a folder, a FIFO, a device; a link is followed), it cannot be
// opened or read, or it holds more than `largest` bytes. Opened as
// File::OpenForReading() opens (never waiting for a FIFO's writer), and never more
// than `largest` + 1 bytes read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::uint64_t largest);

}  // namespace tressel::platform
