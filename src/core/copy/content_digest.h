#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tressel::core {

// The 128-bit XXH3 digest of a file's bytes: what a report records of each copy, so
// that an undo removes only a copy that still holds exactly them.
struct ContentDigest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend bool operator==(const ContentDigest&, const ContentDigest&) = default;

  // "xxh3-128:" and 32 lowercase hexadecimal digits, high half first.
  std::string Text() const;
};

// The digest of `bytes`.
ContentDigest DigestOf(std::span<const std::byte> bytes);

// Reads `file` from where it stands to its end through `block` (which it sizes on
// first use and the caller keeps for the next file); `size` comes back as the bytes
// read. Throws platform::IoError.
ContentDigest DigestOfRest(platform::File& file, std::int64_t& size, std::vector<std::byte>& block);

// The same for no more than `limit` bytes: a file known to be `limit` bytes long is
// read without the one read more that would find its end.
ContentDigest DigestOfUpTo(platform::File& file, std::int64_t limit, std::int64_t& size,
                           std::vector<std::byte>& block);

}  // namespace tressel::core
