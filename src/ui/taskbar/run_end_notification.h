#pragma once

#include <QString>
#include <QWidget>

namespace tressel::ui {

// Tells the user that a run has ended while the window is behind another: a desktop
// notification with `text` (org.freedesktop.Notifications on Linux, the
// notification area's balloon on Windows), and the taskbar button asks for
// attention.
void announceRunEnd(QWidget& window, const QString& text);

}  // namespace tressel::ui
