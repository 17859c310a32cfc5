#pragma once

#include <cstdint>

namespace tressel::core {

// Maps byte counts of a file of any size onto an indicator's 32-bit range: files
// below 2 GiB count in bytes; larger ones in units of a power of two, so that the
// indicator still ends exactly at its maximum.
class ProgressScale {
 public:
  explicit ProgressScale(std::int64_t total);

  std::int32_t Maximum() const { return PositionFor(total_); }
  // `done` bytes as a position; never beyond the maximum (a growing source).
  std::int32_t PositionFor(std::int64_t done) const;

 private:
  std::int64_t total_;
  int shift_ = 0;
};

}  // namespace tressel::core
