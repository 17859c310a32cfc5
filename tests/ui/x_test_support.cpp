#include "x_test_support.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <QProcess>

bool Xdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

void SendCloseRequest(WId window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
  XCloseDisplay(display);
}

struct XBellWatch::State {
  Display* display = nullptr;
  int xkb_event_base = 0;
  int bells = 0;
};

XBellWatch::XBellWatch() : state_(std::make_unique<State>()) {
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  int error_base = 0;
  state_->display =
      XkbOpenDisplay(nullptr, &state_->xkb_event_base, &error_base, &major, &minor, nullptr);
  if (state_->display != nullptr) {
    XkbSelectEvents(state_->display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(state_->display, False);
  }
}

XBellWatch::~XBellWatch() {
  if (state_->display != nullptr) {
    XCloseDisplay(state_->display);
  }
}

bool XBellWatch::valid() const {
  return state_->display != nullptr;
}

int XBellWatch::Count() {
  if (state_->display == nullptr) {
    return -1;
  }
  XSync(state_->display, False);
  while (XPending(state_->display) > 0) {
    XEvent event;
    XNextEvent(state_->display, &event);
    if (event.type == state_->xkb_event_base) {
      const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
      if (xkb->any.xkb_type == XkbBellNotify) {
        ++state_->bells;
      }
    }
  }
  return state_->bells;
}
