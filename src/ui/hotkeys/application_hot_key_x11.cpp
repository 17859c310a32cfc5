// System-wide hot keys on X11: passive key grabs on the root windows, seen through
// Qt's native event filter.

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "ui/hotkeys/application_hot_key.h"
#include "ui/hotkeys/application_hot_key_backends.h"
#include "ui/x11/xcb_reply.h"

namespace tressel::ui {
namespace {

xcb_keysym_t keysymOf(HotKeyCode key) {
  return key == HotKeyCode::F6 ? XK_F6 : XK_F7;
}

// The first key code whose keysyms include `keysym`.
std::optional<xcb_keycode_t> keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
      connection,
      xcb_get_keyboard_mapping(connection, static_cast<xcb_keycode_t>(first),
                               static_cast<uint8_t>(count)),
      nullptr));
  if (!mapping) {
    return std::nullopt;
  }
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int per_keycode = mapping->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    for (int level = 0; level < per_keycode; ++level) {
      if (keysyms[code * per_keycode + level] == keysym) {
        return static_cast<xcb_keycode_t>(first + code);
      }
    }
  }
  return std::nullopt;
}

// The modifier bit that Num Lock sets (Mod2 on common keymaps); 0 if none does.
uint16_t numLockMask(xcb_connection_t* connection) {
  const std::optional<xcb_keycode_t> num_lock = keycodeOf(connection, XK_Num_Lock);
  if (!num_lock) {
    return 0;
  }
  XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
  if (!mapping) {
    return 0;
  }
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int per_modifier = mapping->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < per_modifier; ++i) {
      if (keycodes[modifier * per_modifier + i] == *num_lock) {
        return static_cast<uint16_t>(1u << modifier);
      }
    }
  }
  return 0;
}

xcb_connection_t* qtConnection() {
  auto* application = qGuiApp;
  if (application == nullptr) {
    return nullptr;
  }
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

class X11ApplicationHotKey final : public ApplicationHotKey, public QAbstractNativeEventFilter {
 public:
  X11ApplicationHotKey(HotKeyCode key, QObject* parent) : ApplicationHotKey(key, parent) {
    // Without an X connection there is nothing to grab.
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) {
      return;
    }
    const std::optional<xcb_keycode_t> keycode = keycodeOf(connection, keysymOf(key));
    if (!keycode) {
      return;
    }
    m_keycode = *keycode;
    if (!grabEverywhere(connection)) {
      // Another client holds the key: release what we got and stay silent.
      ungrabAll(connection);
      return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    setRegistered(true);
  }

  ~X11ApplicationHotKey() override {
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    if (xcb_connection_t* connection = qtConnection()) {
      ungrabAll(connection);
    }
  }

  X11ApplicationHotKey(const X11ApplicationHotKey&) = delete;
  X11ApplicationHotKey& operator=(const X11ApplicationHotKey&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message,
                         qintptr* /*result*/) override {
    if (event_type != QByteArrayLiteral("xcb_generic_event_t")) {
      return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
      return false;
    }
    // key press and key release events share their layout.
    const auto* key_event = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key_event->detail != m_keycode || !isGrabbedRoot(key_event->event)) {
      return false;
    }
    if (type == XCB_KEY_PRESS) {
      // Each press and each key repeat: once. Queued, so that a handler that opens
      // a modal dialog does not run inside the platform's event dispatch.
      QMetaObject::invokeMethod(this, &ApplicationHotKey::hotKey, Qt::QueuedConnection);
    }
    return true;
  }

 private:
  struct Grab {
    xcb_window_t root;
    uint16_t modifiers;
  };

  bool isGrabbedRoot(xcb_window_t window) const {
    for (const Grab& grab : m_grabs) {
      if (grab.root == window) {
        return true;
      }
    }
    return false;
  }

  // The key alone, and with Num Lock, Caps Lock or both on, on every screen's root
  // window: a grab matches its modifier state exactly, so without the lock variants
  // the key would go unseen while a lock is on.
  bool grabEverywhere(xcb_connection_t* connection) {
    const uint16_t num_lock = numLockMask(connection);
    std::vector<uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    if (num_lock != 0) {
      variants.push_back(num_lock);
      variants.push_back(static_cast<uint16_t>(num_lock | XCB_MOD_MASK_LOCK));
    }
    struct Pending {
      Grab grab;
      xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screen.rem > 0; xcb_screen_next(&screen)) {
      for (const uint16_t modifiers : variants) {
        // owner_events off: the press is always reported on the root window, even
        // while one of this program's windows has the focus.
        pending.push_back(
            {{screen.data->root, modifiers},
             xcb_grab_key_checked(connection, 0, screen.data->root, modifiers, m_keycode,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
      }
    }
    // Checked requests: a refusal (BadAccess: another client grabbed the same key
    // and modifiers) comes back here instead of reaching a default error handler.
    bool all_granted = true;
    for (const Pending& request : pending) {
      XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, request.cookie));
      if (error) {
        all_granted = false;
      } else {
        m_grabs.push_back(request.grab);
      }
    }
    return all_granted;
  }

  void ungrabAll(xcb_connection_t* connection) {
    for (const Grab& grab : m_grabs) {
      xcb_ungrab_key(connection, m_keycode, grab.root, grab.modifiers);
    }
    m_grabs.clear();
    xcb_flush(connection);
  }

  xcb_keycode_t m_keycode = 0;
  std::vector<Grab> m_grabs;
};

}  // namespace

std::unique_ptr<ApplicationHotKey> makeX11ApplicationHotKey(HotKeyCode key, QObject* parent) {
  return std::make_unique<X11ApplicationHotKey>(key, parent);
}

}  // namespace tressel::ui
