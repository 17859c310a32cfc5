#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace tressel::ui {

// How far the frame that the window manager draws around `window` reaches beyond its
// client area on each side, as the system reports it before the window is first
// shown. No margins where no frame is drawn or the system does not tell in time.
// Windows are centred by their frame. One backend per platform.
QMargins frameExtents(QWidget& window);

// Places `window` so that the frame `extents` around it has its top-left corner at
// `corner`. By the client area: once the native window exists, Qt would take a
// frame position for the client's until it has seen the frame itself. With no
// extents, Qt places the window as it places any frame position.
void placeFrameAt(QWidget& window, const QPoint& corner, const QMargins& extents);

// Places `window`, never shown yet, with its frame centred on `area` (halves cut
// towards zero).
void centreFrameOn(QWidget& window, const QRect& area);

}  // namespace tressel::ui
