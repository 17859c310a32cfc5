#!/usr/bin/python3
"""What the checks of the built program over the accessibility bus share: results,
waiting for states, keys on the X server, the program's tree as a screen reader
reads it, and the program started in either variant.

Run by Debian's own /usr/bin/python3, which has pyatspi.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

PATIENCE_S = 30.0  # only a broken program waits this long
POLL_S = 0.1

passed = 0
failed = 0


def check(ok, what, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print(f"PASS {what}", flush=True)
    else:
        failed += 1
        print(f"FAIL {what}" + (f": {detail}" if detail else ""), flush=True)
    return ok


def finish():
    print(f"{passed} passed, {failed} failed", flush=True)
    sys.exit(1 if failed or not passed else 0)


def await_state(predicate):
    """Polls predicate until it returns something true; that value, or None."""
    deadline = time.monotonic() + PATIENCE_S
    while True:
        try:
            value = predicate()
        except Exception:  # a window that went away between two calls
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(POLL_S)


try:
    import pyatspi
except ImportError as error:
    check(False, "pyatspi imports", f"{error} (python3-pyatspi, run with /usr/bin/python3)")
    finish()


# --- X server ----------------------------------------------------------------------


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                            timeout=PATIENCE_S)
    return result.stdout.split()


def visible_windows(pid):
    return set(xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", ""))


def press(window, key):
    # No window manager runs here: the key goes to the focused window, so focus the
    # one it is meant for first.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True,
                   timeout=PATIENCE_S)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True,
                   timeout=PATIENCE_S)


# Qt's portable key names as the bridge reports them, and X's names for them.
X_KEY_NAMES = {
    "ctrl": "ctrl", "shift": "shift", "alt": "alt", "meta": "super",
    "del": "Delete", "delete": "Delete", "ins": "Insert", "return": "Return",
    "enter": "KP_Enter", "esc": "Escape", "backspace": "BackSpace", "tab": "Tab",
    "space": "space", "pgup": "Prior", "pgdown": "Next", "home": "Home", "end": "End",
}


def x_key_of(binding):
    """The xdotool key for a binding such as "Ctrl+Shift+Del"; None if unknown."""
    parts = binding.split("+")
    keys = []
    for part in parts:
        name = X_KEY_NAMES.get(part.lower())
        if name is None and re.fullmatch(r"F\d{1,2}", part):
            name = part
        if name is None and len(part) == 1 and part.isascii() and part.isalnum():
            name = part.lower()
        if name is None:
            return None
        keys.append(name)
    return "+".join(keys)


# --- accessibility tree ------------------------------------------------------------


def is_showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None and application.get_process_id() == pid:
            application.clearCache()
            return application
    return None


def showing_windows(application):
    application.clearCache()
    return [window for window in application if window is not None and is_showing(window)]


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def counters(window):
    """Labels that count, read as "caption: count" under a caption label of their own.

    Before its first count a counter reads as its caption alone: of two such twins,
    one is kept."""
    labels = [node for node in descendants(window) if node.getRole() == pyatspi.ROLE_LABEL]
    names = [label.name for label in labels]
    found = []
    for label in labels:
        match = re.fullmatch(r"(.*:)(?:\s+(\S+))?", label.name)
        if not match:
            continue
        counted = match.group(2) is not None and match.group(1) in names
        uncounted = match.group(2) is None and names.count(label.name) > 1
        if (counted or uncounted) and label.name not in (c.name for c in found):
            found.append(label)
    return found


def count_of(label):
    """The number a counter's name ends with, in any script's digits; None if none."""
    match = re.search(r"(\d[\d,٬.]*)$", label.name)
    if not match:
        return None
    digits = "".join(str(unicodedata.digit(c)) for c in match.group(1) if c.isdigit())
    return int(digits)


NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_TABLE: "table",
    pyatspi.ROLE_TREE_TABLE: "tree table",
    pyatspi.ROLE_PROGRESS_BAR: "progress bar",
    pyatspi.ROLE_IMAGE: "image",
    pyatspi.ROLE_ICON: "icon",
}


def check_names(variant, window, own=True):
    """Every control of `window` that must have a name has one. Of Qt's own dialogs,
    whose insides the program does not make, nameless controls are only noted."""
    for node in descendants(window):
        role = node.getRole()
        if role not in NAMED_ROLES:
            continue
        what = f"{variant}: {NAMED_ROLES[role]} {node.name!r} in {window.name!r} has a name"
        if own:
            check(node.name.strip() != "", what)
        elif not node.name.strip():
            print(f"NOTE {variant}: a nameless {NAMED_ROLES[role]} in Qt's dialog {window.name!r}")
    for counter in counters(window):
        check(counter.name.strip() != "", f"{variant}: counter {counter.name!r} has a name")


def press_binding(button):
    """The push button's key binding of its first action, or ""."""
    actions = button.queryAction()
    return actions.getKeyBinding(0) if actions.nActions else ""


# --- the program -------------------------------------------------------------------


class Program:
    def __init__(self, program, folder, lang, opener_folder):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG", "BROWSER")}
        environment.update(LANG=lang, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           PATH=opener_folder + os.pathsep + os.environ.get("PATH", ""))
        self.process = subprocess.Popen([program], cwd=folder, env=environment)
        self.pid = self.process.pid

    def stop(self):
        self.process.kill()
        self.process.wait()


class Session:
    """One variant of the program on screen, with its main window found both ways."""

    def __init__(self, variant, program):
        self.variant = variant
        self.program = program
        self.application = await_state(
            lambda: program.process.poll() is not None or application_of(program.pid))
        if program.process.poll() is not None:
            raise RuntimeError(f"the program ended with {program.process.returncode}")
        if not self.application:
            raise RuntimeError(f"pid {program.pid} never reached the accessibility bus")
        self.frame = await_state(lambda: next(
            (w for w in showing_windows(self.application) if w.getRole() == pyatspi.ROLE_FRAME
             and sum(1 for n in descendants(w) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON) > 1),
            None))
        if not self.frame:
            raise RuntimeError("the main window never showed its buttons over the bus")
        self.x_window = await_state(lambda: next(iter(self.x_windows_titled(self.frame.name)),
                                                 None))
        if not self.x_window:
            raise RuntimeError(f"no visible X window titled {self.frame.name!r}")

    def x_windows_titled(self, title):
        # A dialog's widgets may have X windows of their own: the top-level one carries
        # its title.
        return set(xdotool("search", "--all", "--onlyvisible", "--pid", str(self.program.pid),
                           "--name", "^" + re.escape(title) + "$"))

    def new_window(self, before, roles):
        """A window of `roles` showing now that was not among `before`."""
        return await_state(lambda: next(
            (w for w in showing_windows(self.application)
             if w.getRole() in roles and w not in before), None))

    def dismiss(self, window, x_before, key):
        """Closes the modal `window` with `key`, pressed on its own X window."""
        x_window = await_state(lambda: next(iter(self.x_windows_titled(window.name) - x_before),
                                            None))
        if not x_window:
            return f"{window.name!r} never showed an X window of its own"
        press(x_window, key)
        gone = await_state(lambda: window not in showing_windows(self.application)
                           and x_window not in self.x_windows_titled(window.name))
        return None if gone else f"{window.name!r} still shows after {key}"

    def counter_reading(self):
        return [(c, count_of(c)) for c in counters(self.frame)]




# --- the session -------------------------------------------------------------------


def session_ready():
    """Whether this runs inside an X server and a session bus, and the X server takes
    connections: xvfb-run may hand over before it does."""
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return check(False, "an X server and a session bus",
                     "run under xvfb-run and dbus-run-session")
    return check(bool(await_state(lambda: subprocess.run(
        ["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0)),
        f"the X server {os.environ.get('DISPLAY')} answers")


class AccessibilityBus:
    """The accessibility bus, started here and stopped at the end, rather than left to
    the session bus's activation, which would outlive the script."""

    def __enter__(self):
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                          "--launch-immediately"])
        self.up = bool(await_state(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, timeout=PATIENCE_S).returncode == 0))
        return self

    def __exit__(self, *_):
        self.launcher.terminate()
        self.launcher.wait()


def variant_starts(scratch, program, module):
    """(variant, program, folder, LANG) for each variant, folders made in `scratch`."""
    # English: the module beside a copy of the program, started from there.
    english = os.path.join(scratch, "english")
    os.mkdir(english)
    shutil.copy2(program, os.path.join(english, "Tressel"))
    shutil.copy(module, os.path.join(english, "Tressel.ENU"))
    # Persian: a folder that holds a file of the module's name, so that no first start
    # writes one and starts the program anew.
    persian = os.path.join(scratch, "persian")
    os.mkdir(persian)
    open(os.path.join(persian, "Tressel.ENU"), "wb").close()
    return [("en", os.path.join(english, "Tressel"), english, "en_US.UTF-8"),
            ("fa", program, persian, "C.UTF-8")]
