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
// A key that another program already holds, or that the platform cannot grab
// (Wayland, the offscreen platform), stays silent: registered() is then false and
// nothing is reported.
class ApplicationHotKey : public QObject {
  Q_OBJECT

 public:
  ~ApplicationHotKey() override = default;

  HotKeyCode key() const { return key_; }
  bool registered() const { return registered_; }

 signals:
  void hotKey();

 protected:
  ApplicationHotKey(HotKeyCode key, QObject* parent) : QObject(parent), key_(key) {}
  void setRegistered(bool registered) { registered_ = registered; }

 private:
  HotKeyCode key_;
  bool registered_ = false;
};

// Registers `key` for this program until the returned object is destroyed. `parent`
// becomes its QObject parent, so the pointer must not outlive it: keep it as a
// member of the parent, which destroys it before deleting its children.
std::unique_ptr<ApplicationHotKey> RegisterApplicationHotKey(HotKeyCode key, QObject* parent);

}  // namespace tressel::ui
