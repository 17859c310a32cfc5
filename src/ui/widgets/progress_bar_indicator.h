#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <cstdint>

#include "core/copy/progress_indicator.h"

namespace tressel::ui {

// A progress bar as the core drives it. A copy run sets the position after every
// block without returning to the event loop, so the bar is repainted on the spot,
// which lets no input in, and at most once per kRepaintInterval: per-block calls
// stay a few comparisons. Show() brings the bar up to date at once.
class ProgressBarIndicator final : public core::ProgressIndicator {
 public:
  // The bar starts at 0 of 0..100.
  explicit ProgressBarIndicator(QProgressBar& bar);

  void SetMinimum(std::int32_t value) override;
  void SetMaximum(std::int32_t value) override;
  void SetPosition(std::int32_t value) override;

  // Shows the values last set, now.
  void Show();

  std::int32_t Minimum() const { return minimum_; }
  std::int32_t Maximum() const { return maximum_; }
  std::int32_t Position() const { return position_; }

  static constexpr int kRepaintIntervalMs = 15;

 private:
  void Changed();

  QProgressBar& bar_;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 100;
  std::int32_t position_ = 0;
  bool pending_ = false;
  QElapsedTimer since_shown_;
};

}  // namespace tressel::ui
