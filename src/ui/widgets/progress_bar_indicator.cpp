#include "ui/widgets/progress_bar_indicator.h"

#include <algorithm>

namespace tressel::ui {

ProgressBarIndicator::ProgressBarIndicator(QProgressBar& bar) : bar_(bar) {
  bar_.setTextVisible(false);
  bar_.setRange(minimum_, maximum_);
  bar_.setValue(position_);
}

void ProgressBarIndicator::SetMinimum(std::int32_t value) {
  minimum_ = value;
  Changed();
}

void ProgressBarIndicator::SetMaximum(std::int32_t value) {
  maximum_ = value;
  Changed();
}

void ProgressBarIndicator::SetPosition(std::int32_t value) {
  position_ = value;
  Changed();
}

void ProgressBarIndicator::Changed() {
  pending_ = true;
  if (since_shown_.isValid() && since_shown_.elapsed() < kRepaintIntervalMs) {
    return;
  }
  Show();
}

void ProgressBarIndicator::Show() {
  if (!pending_) {
    return;
  }
  pending_ = false;
  since_shown_.start();

  // An empty range shows an empty bar (Qt would animate a busy bar), and the
  // position is held inside the range as the system's bars hold it.
  int low = minimum_;
  int high = maximum_;
  int value = std::clamp(position_, low, std::max(low, high));
  if (high <= low) {
    low = 0;
    high = 1;
    value = 0;
  }
  if (bar_.minimum() == low && bar_.maximum() == high && bar_.value() == value) {
    return;
  }
  bar_.setUpdatesEnabled(false);
  bar_.setRange(low, high);
  bar_.setValue(value);
  bar_.setUpdatesEnabled(true);
  if (bar_.isVisible()) {
    bar_.repaint();
  }
}

}  // namespace tressel::ui
