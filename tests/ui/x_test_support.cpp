#include "x_test_support.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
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

unsigned ModifierState() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 0;
  }
  Window root_return = 0;
  Window child_return = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root_return, &child_return, &root_x, &root_y,
                &x, &y, &mask);
  XCloseDisplay(display);
  return mask;
}

unsigned NumLockMask() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 0;
  }
  unsigned mask = 0;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (num_lock != 0 && map->modifiermap[modifier * map->max_keypermod + i] == num_lock) {
        mask = 1u << modifier;
      }
    }
  }
  XFreeModifiermap(map);
  XCloseDisplay(display);
  return mask;
}

namespace {

bool g_access_refused = false;

int RecordRefusal(Display* /*display*/, XErrorEvent* error) {
  if (error->error_code == BadAccess) {
    g_access_refused = true;
  }
  return 0;
}

}  // namespace

ForeignKeyGrab::ForeignKeyGrab(const char* keysym_name, unsigned modifiers)
    : modifiers_(modifiers) {
  Display* display = XOpenDisplay(nullptr);
  display_ = display;
  if (display == nullptr) {
    return;
  }
  keycode_ = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
  XSync(display, False);
  g_access_refused = false;
  auto* previous = XSetErrorHandler(RecordRefusal);
  XGrabKey(display, keycode_, modifiers_, DefaultRootWindow(display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(display, False);
  XSetErrorHandler(previous);
  granted_ = !g_access_refused;
}

ForeignKeyGrab::~ForeignKeyGrab() {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) {
    return;
  }
  if (granted_) {
    XUngrabKey(display, keycode_, modifiers_, DefaultRootWindow(display));
  }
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
