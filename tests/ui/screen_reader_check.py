#!/usr/bin/python3
"""The built program as a blind user meets it: driven by keys only, heard through Orca.

Runs inside its own X server and session bus (the test command gives it xvfb-run and
dbus-run-session) with a window manager, the accessibility bus and Debian's Orca,
whose speech is read from its debug log. In both variants it checks that:

- after the file dialog and the folder browser close, the main window is active and
  the list that had the focus has it again, every time;
- each command that changes a list is followed by the new count, spoken in the
  window's language, and the focus stays where it was;
- entering a filled list says its current row;
- the About window's text is spoken, and Escape closes it;
- flat review reads the counters' line as it shows, each caption once;
- while a 1 GiB file is copied, the window answers the accessibility bus and the
  window manager's ping, and Orca tells the bars' progress as the run goes on; the
  closing notice is spoken, and nothing about the bars follows it.

Prints one line per check, then "N passed, N failed"; exits non-zero on any failure.
"""

import argparse
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

from atspi_support import *  # pylint: disable=wildcard-import,unused-wildcard-import

try:
    from Xlib import X, display as xdisplay, protocol as xprotocol
except ImportError as error:
    check(False, "python3-xlib imports", str(error))
    finish()

# Dialog closings checked per variant, half of them the file dialog's.
DIALOG_ROUNDS = {"value": 10}
BIG_FILE_BYTES = 1 << 30


# --- Orca ---------------------------------------------------------------------------


# Orca writes its debug log through a block buffer: an utterance would reach the file
# only when later ones fill the buffer. Started with the log's file line-buffered,
# each utterance is there as soon as it is made.
ORCA_WITH_LINE_BUFFERED_LOG = """
import builtins, runpy, sys
log = sys.argv.pop(1)
plain_open = builtins.open
def line_buffered_open(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode and not args:
        kwargs.setdefault("buffering", 1)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered_open
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class Orca:
    """Orca with its own preferences, speaking through a speech-dispatcher of its own
    (the dummy module, its sound sent nowhere), its speech read back from its debug
    log."""

    def __init__(self, scratch):
        self.log = os.path.join(scratch, "orca.log")
        speech = os.path.join(scratch, "speech")
        os.makedirs(os.path.join(speech, "config", "modules"))
        with open(os.path.join(speech, "config", "speechd.conf"), "w", encoding="utf-8") as conf:
            conf.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                       'AudioOutputMethod "libao"\nLogLevel 1\n')
        with open(os.path.join(speech, ".libao"), "w", encoding="utf-8") as conf:
            conf.write("default_driver=null\n")
        socket = os.path.join(speech, "socket")
        self.speech = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0",
             "--communication-method", "unix_socket", "--socket-path", socket,
             "--config-dir", os.path.join(speech, "config"), "--log-dir", speech],
            env=dict(os.environ, HOME=speech), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.speech_up = bool(await_state(
            lambda: self.speech.poll() is not None or os.path.exists(socket))
                              and self.speech.poll() is None)
        prefs = os.path.join(scratch, "orca")
        os.mkdir(prefs)
        # Orca's own defaults, but progress told every second rather than every ten,
        # so that a short run is heard.
        from orca import settings as defaults  # pylint: disable=import-outside-toplevel
        general = {key: getattr(defaults, key) for key in defaults.userCustomizableSettings}
        general.update(progressBarUpdateInterval=1, speakProgressBarUpdates=True)
        with open(os.path.join(prefs, "user-settings.conf"), "w", encoding="utf-8") as file:
            json.dump({"general": general, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": {"profile": ["Default", "default"],
                                                "pronunciations": {}, "keybindings": {}}}},
                      file)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-c", ORCA_WITH_LINE_BUFFERED_LOG, self.log, "--replace",
             "-u", prefs, "--debug-file=" + self.log],
            env=dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + socket),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        kept = os.environ.get("TRESSEL_KEEP_ORCA_LOG")  # for a developer who looks into it
        if kept and os.path.exists(self.log):
            shutil.copyfile(self.log, kept)
        for process in (self.process, self.speech):
            process.terminate()
            try:
                process.wait(timeout=PATIENCE_S)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def utterances(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        # An utterance may span lines, which the log indents; each ends with its
        # voice's settings. Its words come back as one line.
        return [" ".join(said.split()) for said in
                re.findall(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?\s*\[?\{", text, re.S)]

    def mark(self):
        return len(self.utterances())

    def since(self, mark):
        return self.utterances()[mark:]

    def await_said(self, mark, predicate):
        """The first utterance after `mark` that satisfies `predicate`, or None."""
        return await_state(lambda: next((u for u in self.since(mark) if predicate(u)), None))


# --- the window manager's ping -------------------------------------------------------


def answers_ping(x_window):
    """Sends the window _NET_WM_PING as a window manager does; whether it answered."""
    connection = xdisplay.Display()
    try:
        root = connection.screen().root
        window = connection.create_resource_object("window", int(x_window))
        ping = connection.intern_atom("_NET_WM_PING")
        protocols = connection.intern_atom("WM_PROTOCOLS")
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF
        # The answer goes to the root window, for its structure's listeners.
        root.change_attributes(event_mask=X.StructureNotifyMask)
        connection.sync()
        window.send_event(xprotocol.event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [ping, stamp, int(x_window), 0, 0])), event_mask=0)
        connection.flush()
        deadline = time.monotonic() + PATIENCE_S
        while time.monotonic() < deadline:
            select.select([connection.fileno()], [], [], POLL_S)
            while connection.pending_events():
                answer = connection.next_event()
                if (answer.type == X.ClientMessage and answer.client_type == protocols
                        and answer.data[1][0] == ping and answer.data[1][1] == stamp):
                    return True
        return False
    finally:
        connection.close()


# --- the session ----------------------------------------------------------------------


def x_focus():
    return " ".join(xdotool("getwindowfocus"))


def state_of(accessible, state):
    try:
        return accessible.getState().contains(state)
    except Exception:  # pylint: disable=broad-except
        return False


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def focused_in(frame):
    return next((n for n in descendants(frame) if state_of(n, pyatspi.STATE_FOCUSED)), None)


def named_roles(frame, role):
    return [n for n in descendants(frame) if n.getRole() == role]


def the_list(frame, role):
    return next(iter(named_roles(frame, role)), None)


def counter_named(session, caption):
    return next((c for c, _ in session.counter_reading() if c.name.startswith(caption)), None)


class Clipboard:
    """`text` on the clipboard, served by xclip for as long as the block lasts."""

    def __init__(self, text):
        self.text = text

    def __enter__(self):
        self.xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"],
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.xclip.stdin.write(self.text.encode())
        self.xclip.stdin.close()
        await_state(lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True,
            timeout=PATIENCE_S).stdout.decode() == self.text)
        return self

    def __exit__(self, *_):
        self.xclip.kill()
        self.xclip.wait()


class Heard:
    """One variant under Orca: its windows, lists and counters."""

    def __init__(self, session, orca, scratch):
        self.session = session
        self.orca = orca
        self.scratch = scratch
        self.frame = session.frame
        self.files = the_list(self.frame, pyatspi.ROLE_TABLE)
        self.folders = the_list(self.frame, pyatspi.ROLE_LIST)
        counters_now = [c.name for c, _ in session.counter_reading()]
        # Before the first count each counter reads as its caption alone.
        self.captions = [name.split(":")[0] + ":" for name in counters_now]

    def variant(self):
        return self.session.variant

    def key(self, key):
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True,
                       timeout=PATIENCE_S)

    def active_with_focus_on(self, accessible):
        return state_of(self.frame, pyatspi.STATE_ACTIVE) and state_of(accessible,
                                                                      pyatspi.STATE_FOCUSED)

    def count_heard(self, mark, before):
        """The counter whose name changed from `before` and its new name, once Orca has
        said that name after `mark`; (None, reason) otherwise."""
        changed = await_state(lambda: next(
            (c.name for c, _ in self.session.counter_reading() if c.name not in before), None))
        if not changed:
            return None, f"no counter changed from {sorted(before)}"
        if not self.orca.await_said(mark, lambda u: changed in u):
            return None, f"Orca never said {changed!r}; it said {self.orca.since(mark)[-6:]}"
        return changed, None

    def counter_names(self):
        return {c.name for c, _ in self.session.counter_reading()}

    def through_dialog(self, open_key, path, had_focus):
        """Opens a dialog with `open_key`, types `path` into it as a user does, confirms
        with Return; None when the main window is active with `had_focus` focused
        again and the changed count was spoken, else what went wrong."""
        before_windows = showing_windows(self.session.application)
        before_counts = self.counter_names()
        self.key(open_key)
        dialog = self.session.new_window(before_windows, {pyatspi.ROLE_DIALOG,
                                                          pyatspi.ROLE_FILE_CHOOSER})
        if not dialog:
            return "the dialog never showed"
        main_x = self.session.x_window
        if not await_state(lambda: x_focus() not in ("", main_x)):
            return "the dialog never took the X focus"
        # Pasted, as a user hands a dialog a path copied elsewhere: typed at the
        # tool's speed, the dialog's reactions to each key flood Orca's queue, where
        # it drops what is not about the focus.
        with Clipboard(path):
            self.key("ctrl+v")
            if not await_state(lambda: any(text_of(n) == path for n in descendants(dialog)
                                           if n.getRole() == pyatspi.ROLE_TEXT)):
                return f"the dialog never showed the pasted {path!r}"
        mark = self.orca.mark()
        self.key("Return")
        if not await_state(lambda: dialog not in showing_windows(self.session.application)):
            return "the dialog never closed"
        if not await_state(lambda: self.active_with_focus_on(had_focus)):
            focus = focused_in(self.frame)
            return (f"active: {state_of(self.frame, pyatspi.STATE_ACTIVE)}, focus on "
                    f"{focus.name if focus else None!r}, X focus on main: {x_focus() == main_x}")
        _, problem = self.count_heard(mark, before_counts)
        return problem


def check_dialogs(heard):
    """The file dialog and the folder browser, closed with Return, in turn."""
    variant = heard.variant()
    for round_number in range(DIALOG_ROUNDS['value']):
        if round_number % 2 == 0:
            name = f"f{round_number}"
            path = os.path.join(heard.scratch, name)
            with open(path, "w", encoding="utf-8") as file:
                file.write(name)
            what, key = "file dialog", "ctrl+o"
        else:
            # A different count each time: one more subfolder than the round before.
            path = os.path.join(heard.scratch, f"t{round_number}")
            for sub in range(round_number // 2 + 1):
                os.makedirs(os.path.join(path, f"sub{sub}"))
            what, key = "folder browser", "ctrl+shift+o"
        problem = heard.through_dialog(key, path, heard.files)
        check(problem is None,
              f"{variant}: after the {what} ({round_number + 1} of {DIALOG_ROUNDS['value']}) the "
              f"window is active, the file list has the focus and the count is spoken",
              problem)


def check_entering_a_filled_list(heard):
    variant = heard.variant()
    mark = heard.orca.mark()
    heard.key("Tab")
    if not check(bool(await_state(lambda: heard.active_with_focus_on(heard.folders)))
                 and bool(heard.orca.await_said(mark, lambda u: heard.folders.name in u)),
                 f"{variant}: Tab moves the focus to the folder list, which Orca names"):
        return
    mark = heard.orca.mark()
    heard.key("shift+Tab")
    focused = await_state(lambda: heard.active_with_focus_on(heard.files))
    rows = [child for child in heard.files if child is not None
            and child.getRole() == pyatspi.ROLE_TABLE_CELL and child.name]
    said = heard.orca.await_said(mark, lambda u: any(r.name in u for r in rows))
    check(bool(focused) and bool(said),
          f"{variant}: entering the filled file list speaks its current row",
          f"Orca said {heard.orca.since(mark)[-6:]}")


def check_commands(heard, clipboard_folder):
    """Delete, F6, F7 and Ctrl+Shift+Delete: each count is spoken, the focus stays."""
    variant = heard.variant()
    with Clipboard(clipboard_folder):
        heard.key("ctrl+a")
        await_state(lambda: any(state_of(c, pyatspi.STATE_SELECTED) for c in heard.files))
        for key, what in (("Delete", "Delete removes the selected files"),
                          ("F6", "F6 lists the clipboard's folder"),
                          ("F7", "F7 appends the clipboard's text"),
                          ("ctrl+shift+Delete", "Ctrl+Shift+Delete clears the folder list")):
            before = heard.counter_names()
            mark = heard.orca.mark()
            heard.key(key)
            changed, problem = heard.count_heard(mark, before)
            stayed = heard.active_with_focus_on(heard.files)
            check(changed is not None and stayed,
                  f"{variant}: {what}; Orca says {changed!r} and the focus stays",
                  problem or "the file list lost the focus")


def check_about(heard):
    variant = heard.variant()
    before = showing_windows(heard.session.application)
    mark = heard.orca.mark()
    heard.key("F1")
    about = heard.session.new_window(before, {pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                              pyatspi.ROLE_WINDOW})
    if not check(about is not None, f"{variant}: F1 shows the About window"):
        return
    text = " ".join(about.description.split())
    said = heard.orca.await_said(mark, lambda u: len(text) > 20 and text[:20] in u)
    check(bool(said), f"{variant}: Orca reads the About window's text",
          f"description {text[:40]!r}; said {heard.orca.since(mark)[-4:]}")
    heard.key("Escape")
    check(bool(await_state(lambda: about not in showing_windows(heard.session.application))),
          f"{variant}: Escape closes the About window")


def check_run(heard, big_file):
    """A 1 GiB file copied into three folders: the window answers while it runs."""
    variant = heard.variant()
    destination = os.path.join(heard.scratch, "run_into")
    for sub in ("a", "b", "c"):
        os.makedirs(os.path.join(destination, sub))
    problem = heard.through_dialog("ctrl+o", big_file, heard.files)
    check(problem is None, f"{variant}: the 1 GiB file is added", problem)
    problem = heard.through_dialog("ctrl+shift+o", destination, heard.files)
    check(problem is None, f"{variant}: the run's folder is chosen", problem)
    bars = named_roles(heard.frame, pyatspi.ROLE_PROGRESS_BAR)
    notice_before = showing_windows(heard.session.application)
    mark = heard.orca.mark()
    heard.key("ctrl+Return")

    def notice():
        return next((w for w in showing_windows(heard.session.application)
                     if w not in notice_before and w.getRole() in (pyatspi.ROLE_DIALOG,
                                                                   pyatspi.ROLE_ALERT)), None)

    def moving_value():
        values = [bar.queryValue().currentValue for bar in bars]
        return any(0 < v < bar.queryValue().maximumValue for v, bar in zip(values, bars))

    answered_bus = await_state(lambda: notice() is None and moving_value())
    answered_ping = answered_bus and notice() is None and answers_ping(heard.session.x_window)
    still_running = notice() is None
    check(bool(answered_bus), f"{variant}: during the run the bars' values are read over "
          "the accessibility bus")
    check(bool(answered_ping) and still_running,
          f"{variant}: during the run the window answers the window manager's ping")
    closing = await_state(notice)
    during_run = heard.orca.since(mark)
    if not check(closing is not None, f"{variant}: the run ends with its closing notice"):
        return
    # Orca tells a bar's progress at most once a second (its setting in this bed), and
    # never the same value twice: a run of several seconds is heard as it goes.
    told = {int(value) for said in during_run
            for value in re.findall(r"(\d+) (?:percent|درصد)", said)}
    check(len({v for v in told if 0 < v < 100}) >= 2,
          f"{variant}: Orca tells the bars' progress while the run goes on",
          f"it told {sorted(told)} before the closing notice; it said {during_run[-8:]}")
    # The notice's own text, not the label of its icon, which only names its kind.
    notice_text = " ".join(max((n.name for n in descendants(closing)
                                if n.getRole() == pyatspi.ROLE_LABEL), key=len, default="").split())
    check(bool(heard.orca.await_said(mark, lambda u: notice_text and notice_text in u)),
          f"{variant}: Orca speaks the closing notice {notice_text!r}")
    after = heard.orca.mark()
    heard.key("Return")
    check(bool(await_state(lambda: closing not in showing_windows(heard.session.application)
                           and heard.active_with_focus_on(heard.files))),
          f"{variant}: Return closes the notice and the file list has the focus again")
    # Something Orca says for sure afterwards, so that a stray word about the bars
    # would already be in the log.
    heard.key("Tab")
    heard.orca.await_said(after, lambda u: heard.folders.name in u)
    stray = [u for u in heard.orca.since(after) if "percent" in u or "درصد" in u]
    check(not stray, f"{variant}: nothing about the bars is said after the run", str(stray))
    shutil.rmtree(destination)


def check_flat_review(heard, clipboard_folder):
    """Orca's flat review reads the counters' line as it shows: each caption once."""
    variant = heard.variant()
    with Clipboard(clipboard_folder):
        before = heard.counter_names()
        mark = heard.orca.mark()
        heard.key("F6")
        heard.count_heard(mark, before)
    captions = [caption.rstrip(":") for caption in heard.captions]
    mark = heard.orca.mark()
    heard.key("KP_Up")  # flat review: the current line
    line = heard.orca.await_said(mark, lambda u: True)
    # Line by line down the window, from the focused list to the counters' line.
    for _ in range(30):
        if line is None or any(caption in line for caption in captions):
            break
        mark = heard.orca.mark()
        heard.key("KP_Page_Up")  # the next line
        line = heard.orca.await_said(mark, lambda u: True)
    check(line is not None and all(line.count(caption) == 1 for caption in captions)
          and re.search(r"\d", line) is not None,
          f"{variant}: flat review reads the counters' line with each caption once",
          f"it read {line!r}")


CHECKS = ["dialogs", "entering", "commands", "about", "run", "flat"]


def check_variant(variant, program, orca, scratch, clipboard_folder, big_file, only):
    session = Session(variant, program)
    heard = Heard(session, orca, scratch)
    check(heard.files is not None and heard.folders is not None,
          f"{variant}: the main window shows its two lists over the bus")
    check(bool(await_state(lambda: heard.active_with_focus_on(heard.files))),
          f"{variant}: the window starts active with the file list focused")
    chosen = CHECKS if not only else [c for c in CHECKS if c in only]
    for name in chosen:
        if name == "dialogs":
            check_dialogs(heard)
        elif name == "entering":
            check_entering_a_filled_list(heard)
        elif name == "commands":
            check_commands(heard, clipboard_folder)
        elif name == "about":
            check_about(heard)
        elif name == "run":
            check_run(heard, big_file)
        elif name == "flat":
            check_flat_review(heard, clipboard_folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built Tressel")
    parser.add_argument("--module", required=True, help="the English module, Tressel.ENU")
    parser.add_argument("--variant", choices=("en", "fa"), help="only this variant")
    parser.add_argument("--only", nargs="*", choices=CHECKS, help="only these checks")
    parser.add_argument("--rounds", type=int, default=DIALOG_ROUNDS["value"],
                        help="dialog closings per variant")
    arguments = parser.parse_args()
    DIALOG_ROUNDS["value"] = arguments.rounds
    program = os.path.abspath(arguments.program)
    if not session_ready():
        finish()
    with AccessibilityBus() as bus, tempfile.TemporaryDirectory(prefix="oc") as scratch:
        if not check(bus.up, "the accessibility bus answers"):
            finish()
        window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        orca = Orca(scratch)
        try:
            check(orca.speech_up, "speech-dispatcher starts with its dummy module")
            if not check(bool(orca.await_said(0, lambda u: True)), "Orca starts and speaks"):
                finish()
            clipboard_folder = os.path.join(scratch, "c")
            # More subfolders than any folder of the dialogs' rounds has.
            for sub in ("1", "2", "3", "4", "5", "6", "6/7"):
                os.makedirs(os.path.join(clipboard_folder, sub))
            big_file = os.path.join(scratch, "big")
            with open(big_file, "wb") as file:
                file.truncate(BIG_FILE_BYTES)
            for variant, variant_program, folder, lang in variant_starts(
                    scratch, program, arguments.module):
                if arguments.variant not in (None, variant):
                    continue
                running = Program(variant_program, folder, lang, "/nonexistent")
                try:
                    work = os.path.join(scratch, variant)
                    os.mkdir(work)
                    check_variant(variant, running, orca, work, clipboard_folder, big_file,
                                  arguments.only)
                except Exception as error:  # pylint: disable=broad-except
                    check(False, f"{variant}: the checks ran to the end", repr(error))
                finally:
                    running.stop()
        finally:
            orca.stop()
            window_manager.terminate()
            window_manager.wait()
    finish()


if __name__ == "__main__":
    main()
