#include "ui/widgets/spoken_status.h"

#include <QAccessible>
#include <QTimer>

#include "ui/dialogs/modal_seam.h"

namespace tressel::ui {

SpokenStatus::SpokenStatus(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(0, 0);
}

void SpokenStatus::say(const QString& message) {
  // How long a screen reader may take to present a window after a dialog.
  constexpr qint64 kAfterDialogMs = 1500;
  m_waiting = message;
  const qint64 since_dialog = sinceModalClosedMs();
  if (since_dialog < 0 || since_dialog >= kAfterDialogMs) {
    sayNow();
    return;
  }
  if (!m_waitScheduled) {
    m_waitScheduled = true;
    QTimer::singleShot(static_cast<int>(kAfterDialogMs - since_dialog), this, [this] {
      m_waitScheduled = false;
      sayNow();
    });
  }
}

void SpokenStatus::sayNow() {
  setAccessibleName(m_waiting);
  // A screen reader speaks a notification as it starts to show. The widget itself
  // stays as it is, so that a reader that asks about it meanwhile finds it whole.
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace tressel::ui
