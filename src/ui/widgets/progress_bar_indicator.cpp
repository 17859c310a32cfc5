#include "ui/widgets/progress_bar_indicator.h"

#include <QAccessible>
#include <algorithm>

namespace tressel::ui {

namespace {

// While it lives, the accessibility events Qt raises go nowhere: the bar raises one
// for every value set, and the indicator tells its own.
class AccessibilityEventsHeld {
 public:
  AccessibilityEventsHeld() : m_previous(QAccessible::installUpdateHandler(ignore)) {}
  ~AccessibilityEventsHeld() { QAccessible::installUpdateHandler(m_previous); }
  AccessibilityEventsHeld(const AccessibilityEventsHeld&) = delete;
  AccessibilityEventsHeld& operator=(const AccessibilityEventsHeld&) = delete;

 private:
  static void ignore(QAccessibleEvent*) {}
  QAccessible::UpdateHandler m_previous;
};

// The whole percent of the bar's range that its value stands at.
int wholePercentOf(const QProgressBar& bar) {
  const qint64 span = qint64(bar.maximum()) - bar.minimum();
  return span <= 0 ? 0 : static_cast<int>((qint64(bar.value()) - bar.minimum()) * 100 / span);
}

}  // namespace

ProgressBarIndicator::ProgressBarIndicator(QProgressBar& bar, Repaint repaint)
    : m_bar(bar), m_repaint(repaint) {
  m_bar.setTextVisible(false);
  m_bar.setRange(m_minimum, m_maximum);
  m_bar.setValue(m_position);
}

void ProgressBarIndicator::SetMinimum(std::int32_t value) {
  m_minimum = value;
  valuesChanged();
}

void ProgressBarIndicator::SetMaximum(std::int32_t value) {
  m_maximum = value;
  valuesChanged();
}

void ProgressBarIndicator::SetPosition(std::int32_t value) {
  m_position = value;
  valuesChanged();
}

void ProgressBarIndicator::valuesChanged() {
  m_pending = true;
  if (m_repaint == Repaint::EveryChange || !m_sinceShown.isValid() ||
      m_sinceShown.elapsed() >= kRepaintIntervalMs) {
    show(Announce::IfDue);
  }
  if (m_afterChange) {
    m_afterChange();
  }
}

void ProgressBarIndicator::repaintNow() {
  show(Announce::Now);
}

void ProgressBarIndicator::show(Announce when) {
  if (m_pending) {
    m_pending = false;
    m_sinceShown.start();

    // An empty range shows an empty bar (Qt would animate a busy bar), and the
    // position is held inside the range as the system's bars hold it.
    int low = m_minimum;
    int high = m_maximum;
    int value = std::clamp(m_position, low, std::max(low, high));
    if (high <= low) {
      low = 0;
      high = 1;
      value = 0;
    }
    if (m_bar.minimum() != low || m_bar.maximum() != high || m_bar.value() != value) {
      const AccessibilityEventsHeld held;
      m_bar.setUpdatesEnabled(false);
      m_bar.setRange(low, high);
      m_bar.setValue(value);
      m_bar.setUpdatesEnabled(true);
      if (m_bar.isVisible()) {
        m_bar.repaint();
      }
    }
  }
  announce(when);
}

void ProgressBarIndicator::announce(Announce when) {
  const int percent = wholePercentOf(m_bar);
  if (percent == m_announcedPercent || !m_bar.isVisible() ||
      (when == Announce::IfDue && m_sinceAnnounced.isValid() &&
       m_sinceAnnounced.elapsed() < kAnnounceIntervalMs)) {
    return;
  }
  m_announcedPercent = percent;
  m_sinceAnnounced.start();
  QAccessibleValueChangeEvent changed(&m_bar, m_bar.value());
  QAccessible::updateAccessibility(&changed);
}

}  // namespace tressel::ui
