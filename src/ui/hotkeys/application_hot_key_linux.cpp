// System-wide hot keys on Linux: an X grab in a plain X11 session, the desktop
// portal's global shortcuts on Wayland (Qt's Wayland platform or Xwayland alike).
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMetaObject>
#include <QString>
#include <memory>

#include "ui/hotkeys/application_hot_key.h"
#include "ui/hotkeys/application_hot_key_backends.h"
#include "ui/hotkeys/background_clipboard.h"
#include "ui/hotkeys/hot_key_backend.h"
#include "ui/hotkeys/portal_shortcuts.h"

namespace tressel::ui {
namespace {

QString shortcutIdOf(HotKeyCode key) {
  return key == HotKeyCode::F6 ? QStringLiteral("list-clipboard-folder")
                               : QStringLiteral("append-clipboard-text");
}

// The session the keys registered in one turn of the event loop share: the window
// registers both at once, and the portal then asks the user about both together.
std::shared_ptr<PortalShortcuts> sessionForNewKey() {
  static std::weak_ptr<PortalShortcuts> gathering;
  std::shared_ptr<PortalShortcuts> session = gathering.lock();
  if (session && !session->started()) {
    return session;
  }
  session = std::make_shared<PortalShortcuts>(QDBusConnection::sessionBus());
  gathering = session;
  QObject::connect(session.get(), &PortalShortcuts::unavailable, &reportHotKeysUnavailable);
  // Started from the event loop, never before the caller has registered the rest.
  QMetaObject::invokeMethod(session.get(), &PortalShortcuts::start, Qt::QueuedConnection);
  return session;
}

class PortalApplicationHotKey final : public ApplicationHotKey {
 public:
  PortalApplicationHotKey(HotKeyCode key, QObject* parent)
      : ApplicationHotKey(key, parent), m_session(sessionForNewKey()), m_id(shortcutIdOf(key)) {
    m_session->add(m_id,
                   key == HotKeyCode::F6
                       ? QStringLiteral("List the subfolders of the folder on the clipboard")
                       : QStringLiteral("Append the clipboard's text to the folder list"),
                   key == HotKeyCode::F6 ? QStringLiteral("F6") : QStringLiteral("F7"));
    // Activations arrive from the event loop, so a handler may open a modal dialog.
    connect(m_session.get(), &PortalShortcuts::activated, this, [this](const QString& id) {
      if (id == m_id) {
        setRegistered(true);
        emit hotKey();
      }
    });
  }

 private:
  std::shared_ptr<PortalShortcuts> m_session;  // closed with the last key of it
  QString m_id;
};

// A key no backend can hold here: it never fires.
class SilentApplicationHotKey final : public ApplicationHotKey {
 public:
  SilentApplicationHotKey(HotKeyCode key, QObject* parent) : ApplicationHotKey(key, parent) {}
};

}  // namespace

std::unique_ptr<ApplicationHotKey> makePortalApplicationHotKey(HotKeyCode key, QObject* parent) {
  return std::make_unique<PortalApplicationHotKey>(key, parent);
}

std::unique_ptr<ApplicationHotKey> registerApplicationHotKey(HotKeyCode key, QObject* parent) {
  switch (hotKeyBackendOfThisSession()) {
    case HotKeyBackend::X11Grab:
      return makeX11ApplicationHotKey(key, parent);
    case HotKeyBackend::Portal:
      // The keys read the clipboard while another program has the focus, which a
      // Wayland compositor allows only through data-control: without it they would
      // always find it empty.
      if (backgroundClipboardAvailable()) {
        return makePortalApplicationHotKey(key, parent);
      }
      reportHotKeysUnavailable(
          QStringLiteral("the compositor lets no program read the clipboard in the background"));
      break;
    case HotKeyBackend::None:
      // The offscreen platform is no desktop at all, nothing to say of it.
      if (const QString platform = QGuiApplication::platformName();
          platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        reportHotKeysUnavailable(
            QStringLiteral("Qt's platform %1 has no way to hold a key for the whole desktop")
                .arg(platform));
      }
      break;
  }
  return std::make_unique<SilentApplicationHotKey>(key, parent);
}

}  // namespace tressel::ui
