/*
 * Apart from Xdotool, which runs a process and waits for it, these helpers open their own
 * connection to the X server and so act as a client separate from Qt's. The one-shot functions
 * close it before returning. ForeignKeyGrab and XBellWatch hold theirs for life, since a grab or
 * an event selection ends with its connection. Without a display the functions do nothing or
 * return 0, and the classes tell through granted(), valid() or a Count of -1.
 */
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
  // With an empty event mask the server delivers this to the client that created the window.
  // XCloseDisplay then flushes it out.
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

unsigned numLockMask() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 0;
  }
  unsigned mask = 0;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      // Keycode 0 means the keymap lacks the key, but unused slots hold 0 too and would match
      // without the first test. A match in row 4 gives 1u << 4 = 16, which is Mod2.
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

// Returning lets the test go on, where Xlib's default handler would exit the program.
int RecordRefusal(Display* /*display*/, XErrorEvent* error) {
  if (error->error_code == BadAccess) {
    g_access_refused = true;
  }
  return 0;
}

}  // namespace

ForeignKeyGrab::ForeignKeyGrab(const char* keysym_name, unsigned modifiers)
    : m_modifiers(modifiers) {
  Display* display = XOpenDisplay(nullptr);
  m_display = display;
  if (display == nullptr) {
    return;
  }
  m_keycode = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
  // X errors arrive late and the handler is process-wide. This sync leaves earlier errors to the
  // previous handler; the one after XGrabKey brings in a refusal before the flag is read.
  XSync(display, False);
  g_access_refused = false;
  auto* previous = XSetErrorHandler(RecordRefusal);
  XGrabKey(display, m_keycode, m_modifiers, DefaultRootWindow(display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(display, False);
  XSetErrorHandler(previous);
  m_granted = !g_access_refused;
}

ForeignKeyGrab::~ForeignKeyGrab() {
  auto* display = static_cast<Display*>(m_display);
  if (display == nullptr) {
    return;
  }
  if (m_granted) {
    XUngrabKey(display, m_keycode, m_modifiers, DefaultRootWindow(display));
  }
  XCloseDisplay(display);
}

struct XBellWatch::State {
  Display* display = nullptr;
  int xkb_event_base = 0;
  int bells = 0;
};

XBellWatch::XBellWatch() : m_state(std::make_unique<State>()) {
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  int error_base = 0;
  m_state->display =
      XkbOpenDisplay(nullptr, &m_state->xkb_event_base, &error_base, &major, &minor, nullptr);
  if (m_state->display != nullptr) {
    XkbSelectEvents(m_state->display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(m_state->display, False);
  }
}

XBellWatch::~XBellWatch() {
  if (m_state->display != nullptr) {
    XCloseDisplay(m_state->display);
  }
}

bool XBellWatch::valid() const {
  return m_state->display != nullptr;
}

int XBellWatch::Count() {
  if (m_state->display == nullptr) {
    return -1;
  }
  // The round trip queues the bells already rung before the loop drains them. The total is kept
  // between calls: 2 now and 1 later give 3.
  XSync(m_state->display, False);
  while (XPending(m_state->display) > 0) {
    XEvent event;
    XNextEvent(m_state->display, &event);
    // XKB events share one event type, so the kind has to be read from xkb_type.
    if (event.type == m_state->xkb_event_base) {
      const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
      if (xkb->any.xkb_type == XkbBellNotify) {
        ++m_state->bells;
      }
    }
  }
  return m_state->bells;
}
