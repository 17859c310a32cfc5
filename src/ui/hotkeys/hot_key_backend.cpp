/*
 * Picks the way to take hot keys from Qt's platform name and two environment variables, and
 * reports once when there is none.
 */
#include "ui/hotkeys/hot_key_backend.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

namespace tressel::ui {

HotKeyBackend chooseHotKeyBackend(const QString& platformName, const QByteArray& sessionType,
                                  const QByteArray& waylandDisplay) {
  if (platformName.startsWith(QLatin1String("wayland"))) {
    return HotKeyBackend::Portal;
  }
  if (platformName == QLatin1String("xcb")) {
    // Either sign is enough: on xcb, a session type of "x11" with WAYLAND_DISPLAY set to
    // "wayland-0" still gives Portal.
    const bool waylandSession = sessionType == "wayland" || !waylandDisplay.isEmpty();
    return waylandSession ? HotKeyBackend::Portal : HotKeyBackend::X11Grab;
  }
  return HotKeyBackend::None;
}

HotKeyBackend hotKeyBackendOfThisSession() {
  return chooseHotKeyBackend(QGuiApplication::platformName(), qgetenv("XDG_SESSION_TYPE"),
                             qgetenv("WAYLAND_DISPLAY"));
}

void reportHotKeysUnavailable(const QString& reason) {
  static std::atomic<bool> reported{false};
  // exchange() sets the flag and returns its old value in one step, so concurrent callers print
  // one line between them.
  if (reported.exchange(true)) {
    return;
  }
  std::fprintf(stderr, "Tressel: F6 and F7 do nothing on this desktop: %s\n",
               reason.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace tressel::ui
