#pragma once

#include <string>

namespace tressel::platform {

// Where the file system that holds a folder keeps its files, as far as the system
// tells: every create, write and close on a network share or a file system served
// from user space is a round trip, so many copies in flight pay off there.
enum class FileSystemKind {
  kLocal,
  kRemote,   // a network share, or a file system served by a program (FUSE)
  kUnknown,  // the folder could not be looked at
};

// The kind of file system that holds `folder`. Never throws.
FileSystemKind KindOfFileSystem(const std::string& folder) noexcept;

}  // namespace tressel::platform
