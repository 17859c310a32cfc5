#!/usr/bin/python3
"""The built program as a screen reader meets it: read over the accessibility bus.

Runs inside its own X server and session bus (the test command gives it xvfb-run and
dbus-run-session), starts the accessibility bus itself, and then starts the program
in both variants, each in a fresh temporary folder:

- every push button, list, table, progress bar, image and counter has a name;
- every push button's action has a key binding;
- that key, pressed on the X server with xdotool, does what the command does.

Prints one line per check, then "N passed, N failed"; exits non-zero on any failure,
also when the accessibility bus or the pyatspi module is missing.

Run it with Debian's own /usr/bin/python3, which has pyatspi.
"""


import argparse
import os
import shutil
import subprocess
import tempfile

from atspi_support import *  # pylint: disable=wildcard-import,unused-wildcard-import

DIALOG_ROLES = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_ALERT}


def expect_modal(session, key, what, close_key, own=True):
    """`key` opens a modal window of `what`, which `close_key` closes. `own`: a window
    the program makes, not one of Qt's."""
    before = showing_windows(session.application)
    x_before = visible_windows(session.program.pid)
    press(session.x_window, key)
    window = session.new_window(before, DIALOG_ROLES)
    if not window:
        return f"no {what} showed"
    check_names(session.variant, window, own)
    return session.dismiss(window, x_before, close_key)


def expect_about(session, key):
    before = showing_windows(session.application)
    press(session.x_window, key)
    window = session.new_window(before, DIALOG_ROLES | {pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW})
    if not window:
        return "the About window never showed"
    if not window.name.strip():
        return "the About window has no name"
    check_names(session.variant, window)
    return None  # not modal: it may stay open


# Where the stand-in for the system's opener (xdg-open, first on the program's PATH)
# writes each address it is given.
OPENED = {"file": None}


def expect_opened(session, key):
    opened = OPENED["file"]
    if os.path.exists(opened):
        os.remove(opened)
    press(session.x_window, key)
    if not await_state(lambda: os.path.exists(opened) and "tressel" in open(opened).read()):
        return "no address reached the opener"
    return None


def fill_folder_list(session, clipboard_folder):
    """F6 with a folder on the clipboard lists it; the folder counter then counts."""
    xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        xclip.stdin.write(clipboard_folder.encode())
        xclip.stdin.close()
        await_state(lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True,
            timeout=PATIENCE_S).stdout.decode() == clipboard_folder)
        press(session.x_window, "F6")
        return await_state(lambda: next(
            (c for c, n in session.counter_reading() if n and n > 0), None))
    finally:
        xclip.kill()
        xclip.wait()


def expect_cleared(session, key, clipboard_folder):
    counter = fill_folder_list(session, clipboard_folder)
    if not counter:
        return "F6 with a folder on the clipboard never made a counter count"
    press(session.x_window, key)
    if not await_state(lambda: count_of(counter) == 0):
        return f"the folder counter reads {counter.name!r}"
    return None


# What each command's key must do, by the key the button reports. The lists are empty
# when a key is pressed, except where a check fills them.
def key_checks(clipboard_folder):
    return {
        "Ctrl+O": ("opens the file dialog, which Escape closes",
                   lambda s, k: expect_modal(s, k, "file dialog", "Escape", own=False)),
        "Ctrl+Shift+O": ("opens the folder browser, which Escape closes",
                         lambda s, k: expect_modal(s, k, "folder browser", "Escape", own=False)),
        "Ctrl+Return": ("with empty lists shows the refusal notice, which Return closes",
                        lambda s, k: expect_modal(s, k, "refusal notice", "Return")),
        "Del": ("with nothing selected shows the warning notice, which Return closes",
                lambda s, k: expect_modal(s, k, "warning notice", "Return")),
        "Ctrl+Shift+Del": ("clears the folder list: its counter reads 0",
                           lambda s, k: expect_cleared(s, k, clipboard_folder)),
        "F1": ("shows the About window", expect_about),
        "Alt+Home": ("hands the publisher's address to the system's opener", expect_opened),
    }



def check_variant(variant, program, clipboard_folder):
    session = Session(variant, program)
    check(True, f"{variant}: the main window {session.frame.name!r} is on the bus")
    check_names(variant, session.frame)
    checks = key_checks(clipboard_folder)
    buttons = [n for n in descendants(session.frame) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    for button in buttons:
        binding = press_binding(button)
        if not check(binding != "", f"{variant}: push button {button.name!r} has a key binding"):
            continue
        key = x_key_of(binding)
        expected = checks.get(binding)
        if not check(key is not None and expected is not None,
                     f"{variant}: the key {binding} of {button.name!r} has a check",
                     "no known effect for this key"):
            continue
        description, run = expected
        problem = run(session, key)
        check(problem is None, f"{variant}: {binding} ({button.name!r}) {description}", problem)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built Tressel")
    parser.add_argument("--module", required=True, help="the English module, Tressel.ENU")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    if not session_ready():
        finish()
    with AccessibilityBus() as bus:
        if not check(bus.up, "the accessibility bus answers"):
            finish()
        with tempfile.TemporaryDirectory(prefix="atspi_check_") as scratch:
            clipboard_folder = os.path.join(scratch, "destination")
            for sub in ("one", "two"):
                os.makedirs(os.path.join(clipboard_folder, sub))
            opener_folder = os.path.join(scratch, "bin")
            os.mkdir(opener_folder)
            OPENED["file"] = os.path.join(scratch, "opened")
            opener = os.path.join(opener_folder, "xdg-open")
            with open(opener, "w", encoding="utf-8") as script:
                script.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{OPENED['file']}'\n")
            os.chmod(opener, 0o755)
            for variant, program, folder, lang in variant_starts(scratch, program,
                                                                 arguments.module):
                running = Program(program, folder, lang, opener_folder)
                try:
                    check_variant(variant, running, clipboard_folder)
                except Exception as error:  # pylint: disable=broad-except
                    check(False, f"{variant}: the checks ran to the end", repr(error))
                finally:
                    running.stop()
    finish()


if __name__ == "__main__":
    main()
