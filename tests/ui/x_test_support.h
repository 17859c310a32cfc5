#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

// What window tests need of the X server beyond Qt: real key presses from outside
// the program, the close request a window manager sends, and the server's bell.

// Runs xdotool with `arguments`; true when it succeeded.
bool Xdotool(const QStringList& arguments);

// Sends the window the WM_DELETE_WINDOW request that its close box would send.
void SendCloseRequest(WId window);

// The server's present modifier state (Shift, Lock, Control, Mod1..Mod5 bits),
// locks included.
unsigned ModifierState();

// The modifier bit Num Lock sets on the present keymap.
unsigned numLockMask();

// Another X client that grabs a key on the root window with the given modifiers
// for as long as it lives.
class ForeignKeyGrab {
 public:
  ForeignKeyGrab(const char* keysym_name, unsigned modifiers);
  ~ForeignKeyGrab();
  ForeignKeyGrab(const ForeignKeyGrab&) = delete;
  ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

  // False when the server refused the grab (another client holds the key).
  bool granted() const { return m_granted; }

 private:
  void* m_display = nullptr;
  int m_keycode = 0;
  unsigned m_modifiers = 0;
  bool m_granted = false;
};

// Counts the X server's bells (XKB bell notifications) from its creation on.
class XBellWatch {
 public:
  XBellWatch();
  ~XBellWatch();
  XBellWatch(const XBellWatch&) = delete;
  XBellWatch& operator=(const XBellWatch&) = delete;

  bool valid() const;
  // Bells rung since creation, as far as the server has reported them.
  int Count();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
