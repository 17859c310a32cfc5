#pragma once

#include <QObject>
#include <functional>

class QAbstractItemView;
class QDropEvent;
class QMimeData;

namespace tressel::ui {

// Lets a list take drops: it watches the list's viewport and shows the drop
// cursor only over data that `plan` makes something of. A drop is always a copy
// (the dragging program must never delete what it dragged), and what it does runs
// from the event loop after the drop has ended, not inside the drag.
class ListDropTarget : public QObject {
  Q_OBJECT

 public:
  // What a drop of `data` would do; empty when the list refuses it.
  using Plan = std::function<std::function<void()>(const QMimeData& data)>;

  // Belongs to `view` and lives as long as it does.
  ListDropTarget(QAbstractItemView& view, Plan plan);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the dragging program lets the data be copied at all.
  static bool offersCopy(const QDropEvent& event);

  Plan m_plan;
  bool m_accepting = false;  // decided when the drag entered
};

}  // namespace tressel::ui
