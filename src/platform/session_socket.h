#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tressel::platform {

// Where the window of this user's desktop session listens for the paths of later
// starts. Only this user reaches it, and another desktop session of the same user
// (another display, another Windows session) has a name of its own.
//
// POSIX: a path in "$XDG_RUNTIME_DIR/tressel/" (or "/tmp/tressel-UID/" without a
// runtime folder), a folder of this user's with mode 0700 that this call makes or
// tightens; nullopt when that folder cannot be had so (someone else's, a link).
// The name carries the user id and a digest of the session's displays.
// Windows: the local pipe name "tressel-" + a digest of the user's domain and name
// + "-" + the session id; the server restricts the pipe to this user.
std::optional<std::string> SessionSocketName();

// The digest that the names carry: 16 hexadecimal digits of a 64-bit FNV-1a hash.
std::string NameDigest(std::string_view text);

}  // namespace tressel::platform
