#pragma once

#include <cstdint>

namespace tressel::core {

// A progress bar as the core sees it: three signed 32-bit values.
class ProgressIndicator {
 public:
  virtual ~ProgressIndicator() = default;
  virtual void SetMinimum(std::int32_t value) = 0;
  virtual void SetMaximum(std::int32_t value) = 0;
  virtual void SetPosition(std::int32_t value) = 0;
};

// Takes the progress of a copy and shows none.
class NoProgress final : public ProgressIndicator {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t) override {}
};

}  // namespace tressel::core
