#pragma once

#include <compare>
#include <cstdint>

namespace tressel::platform {

// What makes two paths the same file, however they are spelled: device and inode
// here, volume serial number and file index on Windows. Hard links share it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace tressel::platform
