#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/copy/progress_indicator.h"

namespace tressel::ui {

// A progress bar as the core drives it. A copy run sets the position without
// returning to the event loop, so the bar is repainted on the spot. repaintNow()
// brings the bar up to date at once.
//
// Assistive technology is told of a new value at most once per kAnnounceIntervalMs
// and only when the whole percent has changed: a screen reader asks the window
// several questions about each change, and one change per repaint (dozens a second)
// would keep it busy until long after the run. What it reads from the bar is always
// the value set.
class ProgressBarIndicator final : public core::ProgressIndicator {
 public:
  enum class Repaint {
    // Every change is painted at once: for a bar that moves a few times per copy at
    // most, whose value would otherwise wait unpainted for the whole copy.
    EveryChange,
    // At most once per kRepaintIntervalMs, the last value painted by the next change
    // or repaintNow(): for a bar set after every block, whose calls then stay a few
    // comparisons.
    AtMostEveryInterval,
  };

  // The bar starts at 0 of 0..100.
  ProgressBarIndicator(QProgressBar& bar, Repaint repaint);

  void SetMinimum(std::int32_t value) override;
  void SetMaximum(std::int32_t value) override;
  void SetPosition(std::int32_t value) override;

  // Shows the values last set, now, and tells assistive technology of a whole
  // percent it has not been told yet.
  void repaintNow();

  // Tells assistive technology of a whole percent shown but not told yet, once the
  // interval since the last has passed: for a bar that changed too soon after the
  // last and has not changed since.
  void announceIfDue() { announce(Announce::IfDue); }

  // Called after every change, shown or not (for a bar set after every block: between
  // blocks), where a long run lets the window answer the desktop.
  void setAfterChange(std::function<void()> after) { m_afterChange = std::move(after); }

  std::int32_t minimum() const { return m_minimum; }
  std::int32_t maximum() const { return m_maximum; }
  std::int32_t position() const { return m_position; }

  static constexpr int kRepaintIntervalMs = 15;
  static constexpr int kAnnounceIntervalMs = 500;

 private:
  enum class Announce { IfDue, Now };

  void valuesChanged();
  void show(Announce announce);
  void announce(Announce announce);

  QProgressBar& m_bar;
  Repaint m_repaint;
  std::int32_t m_minimum = 0;
  std::int32_t m_maximum = 100;
  std::int32_t m_position = 0;
  bool m_pending = false;
  QElapsedTimer m_sinceShown;
  // The whole percent assistive technology was last told, and since when.
  std::optional<int> m_announcedPercent;
  QElapsedTimer m_sinceAnnounced;
  std::function<void()> m_afterChange;
};

}  // namespace tressel::ui
