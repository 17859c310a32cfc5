#pragma once

#include <QByteArray>
#include <QString>

namespace tressel::ui {

// How this session's desktop lets a program hold a key for the whole desktop.
enum class HotKeyBackend {
  X11Grab,  // a plain X11 session: grab the key on the root window
  Portal,   // Wayland, also through Xwayland: the desktop portal's global shortcuts
  None,     // no desktop (the offscreen platform) or one we know no way on
};

// The choice from Qt's platform name and the session's XDG_SESSION_TYPE and
// WAYLAND_DISPLAY. Under Xwayland an X grab sees the key only while an X11 window
// has the focus, so a Wayland session takes the portal whichever platform Qt runs.
HotKeyBackend chooseHotKeyBackend(const QString& platformName, const QByteArray& sessionType,
                                  const QByteArray& waylandDisplay);

// The choice for this process's session.
HotKeyBackend hotKeyBackendOfThisSession();

// Says on standard error, once per start, that F6 and F7 do nothing on this
// desktop, and why. Later calls say nothing.
void reportHotKeysUnavailable(const QString& reason);

}  // namespace tressel::ui
