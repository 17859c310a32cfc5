#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/copy/progress_indicator.h"

namespace tressel::cli {

// One progress line on a terminal, redrawn in place: the folder being filled and
// the bytes of the file being copied. Redraws at most ten times a second, so that
// a run of many small files is not slowed down by the terminal.
class TerminalProgress final : public core::ProgressIndicator {
 public:
  explicit TerminalProgress(std::FILE* terminal) : terminal_(terminal) {}

  // Starts the next file: folder `folder` (from 1) of `folders`, `size` bytes.
  void StartFile(int folder, int folders, std::int64_t size);
  // Takes the line away, so that a message can stand on a line of its own.
  void Erase();

  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t value) override { maximum_ = value; }
  void SetPosition(std::int32_t value) override;

 private:
  void Draw(bool force);

  std::FILE* terminal_;
  int folder_ = 0;
  int folders_ = 0;
  std::int64_t size_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t position_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tressel::cli
