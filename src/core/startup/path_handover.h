#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::core {

// The message by which a start hands its paths to the window already running:
//
//   frame = length (4 bytes, most significant first) body
//   body  = "tressel-paths 1\n" count "\n" (path NUL){count}
//
// count is decimal, without sign or leading zeros; every path is absolute, not
// empty, UTF-8 without a NUL. The window answers a body it takes with kHandoverTaken
// and closes the connection; anything else it drops without an answer.

inline constexpr std::string_view kHandoverHeader = "tressel-paths 1\n";
// Far beyond any selection a file manager hands over, small enough that a message
// never weighs on the window.
inline constexpr std::size_t kHandoverMaxBodyBytes = std::size_t{1} << 20;
inline constexpr std::size_t kHandoverLengthBytes = 4;
inline constexpr char kHandoverTaken = '\x06';

// The frame for `paths`; nullopt when they make no valid body (a path empty,
// relative, with a NUL, or the body over kHandoverMaxBodyBytes).
std::optional<std::string> HandoverFrame(std::span<const std::string> paths);

// The body's length from the frame's first four bytes; nullopt when it is below the
// least body or over kHandoverMaxBodyBytes.
std::optional<std::size_t> HandoverBodyLength(std::span<const std::byte, 4> length);

// The paths of a body; nullopt for a body that is not exactly as described above.
std::optional<std::vector<std::string>> HandoverPaths(std::string_view body);

}  // namespace tressel::core
