#pragma once

#include <QObject>
#include <memory>

namespace tressel::ui {

// The keys the window holds system-wide, without modifier keys.
enum class HotKeyCode { F6, F7 };

// A system-wide hot key: hotKey() fires once for every press of the key and every
// key repeat, whichever program has the focus, also while a modal dialog of this
// program is open. It is delivered through the event loop, never from inside the
// platform's event dispatch, so a handler may open a modal dialog.
//
// A key that another program already holds, or that the platform cannot grab (the
// offscreen platform, a desktop without the portal's global shortcuts), stays
// silent: registered() is then false. A whole desktop without a way is said once
// per start on standard error; a single busy key is not reported.
//
// Linux chooses its backend at start: an X grab in a plain X11 session, where
// registered() is known at once; the desktop portal on Wayland, also under Xwayland,
// where registered() turns true with the first press, because the portal's answer
// may claim a key that another program holds.
class ApplicationHotKey : public QObject {
  Q_OBJECT

 public:
  ~ApplicationHotKey() override = default;

  HotKeyCode key() const { return m_key; }
  bool registered() const { return m_registered; }

 signals:
  void hotKey();

 protected:
  ApplicationHotKey(HotKeyCode key, QObject* parent) : QObject(parent), m_key(key) {}
  void setRegistered(bool registered) { m_registered = registered; }

 private:
  HotKeyCode m_key;
  bool m_registered = false;
};

// Registers `key` for this program until the returned object is destroyed. `parent`
// becomes its QObject parent, so the pointer must not outlive it: keep it as a
// member of the parent, which destroys it before deleting its children.
std::unique_ptr<ApplicationHotKey> registerApplicationHotKey(HotKeyCode key, QObject* parent);

}  // namespace tressel::ui
