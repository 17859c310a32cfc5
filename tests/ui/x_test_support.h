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
  std::unique_ptr<State> state_;
};
