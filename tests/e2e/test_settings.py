#!/usr/bin/python3
"""The persisted settings as a user makes them: typed into the window and switched in
the window and the menu, kept by "Exit..." and by SIGTERM but not by SIGKILL, and found
back by the next run; a stored number that is no number; the autostart entry.

    /usr/bin/python3 test_settings.py --binary build/src/shell/qt/tevrin [unittest options]
"""

import datetime
import errno
import os
import re
import shutil
import signal
import subprocess
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from e2e_common import (BANNER, SOURCE_DIR, TITLE, binary_and_argv, crash_lines,  # noqa: E402
                        menu_steps)
from harness import Desktop, read_reg, write_reg  # noqa: E402

BINARY = os.environ.get("TEVRIN_BINARY")

KEY = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin"
POSITION = KEY + "\\Position"
OPTION = KEY + "\\Option"

# Down presses from the top of the menu.
SHOW_WINDOW, START_MINIMIZED, LOAD_ON_STARTUP, EXIT = (
    menu_steps(caption) for caption in ("Show Window", "Start Minimized", "Load on Startup",
                                        "Exit..."))

# Client places of the main window's controls: (x, y, width, height).
EDIT_WEB = (64, 10, 197, 19)
EDIT_BYTE_CHECK = (328, 10, 30, 19)
EDIT_INTERVAL = (428, 10, 30, 19)
EDIT_HANG_UP = (174, 44, 30, 19)
CHECK_BOX = (13, 46, 164, 15)
ENABLE_BUTTON = (402, 126, 100, 22)
# Spots of the window's background that no control covers, further apart than the
# double-click distance: two right presses at one spot in quick succession are a
# double-click, which opens no menu.
BACKGROUND = ((480, 60), (470, 72))

# What the user types: a page whose text needs escaping in the file, numbers, and
# an empty box, which is saved as it stands.
TYPED = [
    (EDIT_WEB, "Web", 'http://192.0.2.7:8080/keep "alive"\\page'),
    (EDIT_BYTE_CHECK, "ByteCheck", "42"),
    (EDIT_INTERVAL, "Interval", "120"),
    (EDIT_HANG_UP, "Disconnect", ""),
]
# Every switch on: two through the window, two through the menu.
SWITCHED = {"StartMinimized": 1, "LoadOnStartup": 1, "HangUp": 1, "Tevrin": 1}
# Where the window is moved to, for its frame.
MOVED_TO = (300, 200)

# A complete set of stored settings that differs from the defaults and from the above.
STORED = {
    POSITION: {"MainTop": 120, "MainLeft": 140},
    OPTION: {"Web": "http://198.51.100.1/", "ByteCheck": "64", "Interval": "200",
             "Disconnect": "30", "StartMinimized": 0, "LoadOnStartup": 0, "HangUp": 0,
             "Tevrin": 0},
}


def centre(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


def settings(hive):
    """The program's two sections of a parsed hive file (None without a file)."""
    return hive and {key: hive.get(key) for key in (POSITION, OPTION)}


def exec_argv(value):
    """The command line of a desktop entry's Exec value: the string escapes first,
    then the quoting rules of Exec."""
    text = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}
                  .get(m.group(1), m.group(1) if m.group(1) == "\\" else m.group(0)), value)
    argv, word, quoted, started, i = [], "", False, False, 0
    while i < len(text):
        c = text[i]
        if quoted and c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
            word += text[i + 1]
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if word or started:
                argv.append(word)
            word, started = "", False
        else:
            word += c
        i += 1
    if quoted:
        raise ValueError(f"unbalanced quotes in {value!r}")
    if word or started:
        argv.append(word)
    return [arg.replace("%%", "%") for arg in argv]


class SettingsCase(unittest.TestCase):
    def start(self, desk, shown=True, argv=None):
        return desk.launch_ready(argv or [BINARY], TITLE, BANNER, shown=shown)

    def exit_program(self, desk, app, icon):
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), EXIT)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    @staticmethod
    def type_into(desk, win, rect, text):
        desk.click(win, *centre(rect))
        desk.key("ctrl+a", "BackSpace")
        if text:
            desk.type_text(text)


class RoundTripTest(SettingsCase):
    # How the first run ends, whether it starts from stored settings, and whether the
    # end saves.
    ENDINGS = [
        ("Exit...", False, True),
        ("SIGTERM", False, True),
        ("SIGKILL", True, False),
    ]

    def test_changes_kept_and_found_back(self):
        for ending, stored, saves in self.ENDINGS:
            with self.subTest(ending), Desktop(tray=True) as desk:
                stored_bytes = None
                if stored:
                    write_reg(desk.profile.hive, STORED)
                    with open(desk.profile.hive, "rb") as f:
                        stored_bytes = f.read()

                app, win, icon = self.start(desk)
                made = self.make_changes(desk, app, win)
                self.end(desk, app, icon, ending)

                entry = os.path.join(desk.profile.config, "autostart", "Tevrin.desktop")
                self.assertTrue(os.path.exists(entry), "the autostart entry is written at once")
                if saves:
                    self.assertEqual(settings(read_reg(desk.profile.hive)), made)
                    expected = made
                else:
                    with open(desk.profile.hive, "rb") as f:
                        self.assertEqual(f.read(), stored_bytes, "a killed run saved")
                    expected = STORED

                # The next run starts as the settings say and, left at once, saves
                # every one of them as it found them.
                minimised = expected[OPTION]["StartMinimized"] == 1
                mark = desk.maps_mark()
                again, win2, icon2 = self.start(desk, shown=not minimised)
                if minimised:
                    self.assertEqual(desk.managed_maps_since(mark), [],
                                     "the window showed during a minimised start")
                else:
                    self.assertEqual(desk.geometry(desk.frame(win2))[:2],
                                     (expected[POSITION]["MainLeft"],
                                      expected[POSITION]["MainTop"]))
                self.exit_program(desk, again, icon2)
                self.assertEqual(settings(read_reg(desk.profile.hive)), expected)

    def make_changes(self, desk, app, win):
        """Types, switches and moves through the window and the menu; returns the
        settings that should now be saved."""
        option = {}
        for rect, name, text in TYPED:
            self.type_into(desk, win, rect, text)
            option[name] = text
        desk.click(win, CHECK_BOX[0] + 6, CHECK_BOX[1] + CHECK_BOX[3] // 2)
        desk.click(win, *centre(ENABLE_BUTTON))
        for item, spot in zip((START_MINIMIZED, LOAD_ON_STARTUP), BACKGROUND):
            desk.choose(desk.open_menu(win, *spot, pid=app.pid), item)
        option.update(SWITCHED)
        desk.xtool("xdotool", "windowmove", "--sync", str(win), *map(str, MOVED_TO))
        desk.sync(win)
        left, top = desk.geometry(desk.frame(win))[:2]
        self.assertNotEqual((left, top), (50, 50), "the window did not move")
        return {POSITION: {"MainTop": top, "MainLeft": left}, OPTION: option}

    def end(self, desk, app, icon, ending):
        if ending == "Exit...":
            self.exit_program(desk, app, icon)
            return
        signum = signal.Signals[ending]
        app.send_signal(signum)
        self.assertEqual(app.wait(), 0 if signum != signal.SIGKILL else -signum, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())


class FirstShowTest(SettingsCase):
    STORED = {POSITION: STORED[POSITION],
              OPTION: dict(STORED[OPTION], StartMinimized=1, HangUp=1, Tevrin=1)}

    def test_window_first_opened_from_the_tray_shows_what_came_before(self):
        """A start into the tray makes the window's controls only when the window
        first opens; they come up with the stored settings, the switches and the
        log of the start."""
        with Desktop(tray=True, accessibility=True) as desk:
            write_reg(desk.profile.hive, self.STORED)
            app, _, icon = self.start(desk, shown=False)
            desk.choose(desk.open_tray_menu(icon, pid=app.pid), SHOW_WINDOW)
            win = desk.wait_for_window(TITLE, pid=app.pid)
            desk.sync(win)
            option = self.STORED[OPTION]
            for box, name in (("Webpage", "Web"), ("Expect data", "ByteCheck"),
                              ("Kb within last", "Interval"),
                              ("Auto disconnect modem after", "Disconnect")):
                self.assertEqual(desk.accessible_text(app.pid, "text", box), option[name], box)
            log = desk.accessible_text(app.pid, "text", "Status log").split("\n")
            self.assertEqual(log[-1], BANNER, log)
            self.assertEqual(log, app.log_lines()[::-1])
            for role, name, state in (("check box", "Auto disconnect modem after", "checked"),
                                      ("push button", "Disable", None),
                                      ("label", "Expect data 64 Kb", None),
                                      ("label", "Expect bandwidth average 0.32 Kb/s", None)):
                node = desk.accessible(app.pid, role, name, text_limit=0)
                self.assertIsNotNone(node, f"no {role} {name!r}")
                if state:
                    self.assertIn(state, node["states"], name)
            self.exit_program(desk, app, icon)
            self.assertEqual(settings(read_reg(desk.profile.hive)), self.STORED)


class BadNumberTest(SettingsCase):
    STORED = {
        POSITION: {"MainTop": 60, "MainLeft": 70},
        OPTION: {"Web": "http://203.0.113.5/", "ByteCheck": "64", "Interval": "abc",
                 "Disconnect": "77", "StartMinimized": 1, "LoadOnStartup": 1, "HangUp": 1,
                 "Tevrin": 1},
    }
    EXCEPTION = re.compile(r"^(\d+)/(\d+)/(\d\d)(?: (\d\d):(\d\d):(\d\d))? - "
                           r"Exception 'abc' is not a valid integer value$")

    def test_stored_interval_not_a_number(self):
        with Desktop(tray=True) as desk:
            write_reg(desk.profile.hive, self.STORED)
            # Start-up ends at the bad value, before the switch that would keep the
            # window hidden is applied: the window shows.
            app, _, icon = self.start(desk)
            line = app.wait_for_log(self.EXCEPTION)
            self.assertEqual(app.log_lines(), [BANNER, line],
                             "start-up went on after the failure")
            # M/d/yy and the time, left out at midnight sharp; the harness runs in UTC.
            month, day, year, *hms = (int(v or 0) for v in self.EXCEPTION.match(line).groups())
            stamp = datetime.datetime(2000 + year, month, day, *hms)
            now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
            self.assertLess(abs((now - stamp).total_seconds()), 120, f"stamp of {line!r}")

            self.exit_program(desk, app, icon)
            # The values from the bad one on were never loaded; they stay as stored.
            self.assertEqual(settings(read_reg(desk.profile.hive)), self.STORED)
            self.assertFalse(os.path.exists(os.path.join(desk.profile.config, "autostart")),
                             "the autostart entry is only written by the menu item")


def fill(folder):
    """Takes every free block of the file system that holds folder."""
    with open(os.path.join(folder, ".filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"x" * 4096)
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise


class UnsavableHiveTest(SettingsCase):
    """Settings that cannot be saved are said so, and stay as they were."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to mount a file system and give files away")

    def test_full_file_system(self):
        with Desktop(tray=True) as desk:
            folder = os.path.dirname(desk.profile.hive)
            os.makedirs(folder, mode=0o700)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "tevrin-test",
                            folder], check=True)
            try:
                write_reg(desk.profile.hive, STORED)
                with open(desk.profile.hive, "rb") as f:
                    stored = f.read()
                app, win, icon = self.start(desk)
                fill(folder)
                self.type_into(desk, win, EDIT_WEB, "http://192.0.2.9/")
                self.exit_program(desk, app, icon)
                told = [line for line in app.log_lines() if "Settings not saved" in line]
                self.assertEqual(len(told), 1, app.stderr())
                self.assertRegex(told[0], r"^\d+/\d+/\d+( \d\d:\d\d:\d\d)? - Settings not saved to "
                                 + re.escape(desk.profile.hive) + ": No space left on device$")
                with open(desk.profile.hive, "rb") as f:
                    self.assertEqual(f.read(), stored, "the stored settings changed")
            finally:
                subprocess.run(["umount", "-l", folder], check=True)

    def test_hive_of_another_user(self):
        with Desktop(tray=True) as desk:
            write_reg(desk.profile.hive, STORED)
            os.chown(desk.profile.hive, 65534, 65534)
            with open(desk.profile.hive, "rb") as f:
                stored = f.read()
            # Its values are not taken: the window stands at the default place.
            app, win, icon = self.start(desk)
            self.assertEqual(desk.geometry(desk.frame(win))[:2], (50, 50))
            self.exit_program(desk, app, icon)
            said = [line for line in app.stderr().splitlines() if "belongs to" in line]
            self.assertEqual(said, [f"tevrin.settings: Not using {desk.profile.hive}: it belongs "
                                    "to user 65534, not to this user"], app.stderr())
            self.assertTrue(any(line.endswith(f"Settings not saved to {desk.profile.hive}: "
                                              "Operation not permitted")
                                for line in app.log_lines()), app.stderr())
            with open(desk.profile.hive, "rb") as f:
                self.assertEqual(f.read(), stored, "another user's hive was written")
            self.assertEqual(os.stat(desk.profile.hive).st_uid, 65534)


class LongTextTest(SettingsCase):
    # Longer than the 32767 characters a line edit takes by default, and not ASCII.
    TEXT = ("http://192.0.2.9/" + "p\u00e4ge-\u20ac/" * 15000)[:100000]

    def test_long_text_comes_back_unchanged(self):
        for way in ("stored", "pasted"):
            with self.subTest(way), Desktop(tray=True) as desk:
                stored = {POSITION: dict(STORED[POSITION]), OPTION: dict(STORED[OPTION])}
                if way == "stored":
                    stored[OPTION]["Web"] = self.TEXT
                write_reg(desk.profile.hive, stored)
                app, win, _ = self.start(desk)
                if way == "pasted":
                    desk.set_clipboard(self.TEXT)
                    desk.click(win, *centre(EDIT_WEB))
                    desk.key("ctrl+a", "ctrl+v")
                    desk.sync(win)
                app.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr())
                saved = read_reg(desk.profile.hive)[OPTION]["Web"]
                self.assertEqual(len(saved), len(self.TEXT))
                self.assertEqual(saved, self.TEXT)


class StoredPositionTest(SettingsCase):
    SCREEN = (1024, 768)

    # Stored (left, top), and where the frame must then stand: None for anywhere on
    # the screen with the title bar in reach.
    CASES = [
        ((140, 120), (140, 120)),
        ((99999, 99999), None),
        ((-3, -30), (0, 0)),
        ((-2000, 300), (0, 300)),
    ]

    def test_title_bar_stays_on_the_screen(self):
        for place, expected in self.CASES:
            with self.subTest(place), Desktop(tray=True) as desk:
                stored = {POSITION: {"MainLeft": place[0], "MainTop": place[1]},
                          OPTION: dict(STORED[OPTION])}
                write_reg(desk.profile.hive, stored)
                app, win, icon = self.start(desk)
                left, top = desk.geometry(desk.frame(win))[:2]
                if expected is None:
                    # The window's own width is on the screen, and so its title bar.
                    self.assertTrue(0 <= left <= self.SCREEN[0] - 515, (left, top))
                    self.assertTrue(0 <= top <= self.SCREEN[1] - 396, (left, top))
                else:
                    self.assertEqual((left, top), expected)
                self.exit_program(desk, app, icon)
                # What is saved is where the window stood.
                saved = read_reg(desk.profile.hive)[POSITION]
                self.assertEqual((saved["MainLeft"], saved["MainTop"]), (left, top))


class AutostartTest(SettingsCase):
    def test_entry_names_the_real_program(self):
        with Desktop(tray=True) as desk:
            # The program run through a link, from a folder whose name needs quoting.
            real = os.path.join(desk.root_dir, "my $apps", "tevrin")
            link = os.path.join(desk.root_dir, "link", "tevrin")
            os.makedirs(os.path.dirname(real))
            os.makedirs(os.path.dirname(link))
            shutil.copy2(BINARY, real)
            os.symlink(real, link)
            app, win, icon = self.start(desk, argv=[link])

            entry = os.path.join(desk.profile.config, "autostart", "Tevrin.desktop")
            desk.choose(desk.open_menu(win, *BACKGROUND[0], pid=app.pid), LOAD_ON_STARTUP)
            desk.wait_until(lambda: os.path.exists(entry), "the autostart entry")
            check = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                   text=True)
            self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
            with open(entry, encoding="utf-8") as f:
                execs = [line[len("Exec="):] for line in f.read().splitlines()
                         if line.startswith("Exec=")]
            self.assertEqual(len(execs), 1, "one Exec line")
            self.assertEqual(exec_argv(execs[0]), [os.path.realpath(link)])

            # As GLib reads it: TryExec names the same file, and the icon is the one
            # packaging installs for the menu entry.
            keys = GLib.KeyFile()
            keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
            self.assertEqual(keys.get_string("Desktop Entry", "TryExec"), os.path.realpath(link))
            menu_entry = GLib.KeyFile()
            menu_entry.load_from_file(os.path.join(SOURCE_DIR, "packaging", "tevrin.desktop"),
                                      GLib.KeyFileFlags.NONE)
            self.assertEqual(keys.get_string("Desktop Entry", "Icon"),
                             menu_entry.get_string("Desktop Entry", "Icon"))
            # It raises when it finds the TryExec (or Exec) program missing.
            info = Gio.DesktopAppInfo.new_from_filename(entry)
            self.assertEqual(info.get_icon().to_string(), "tevrin")

            # Switched off, the entry goes.
            desk.choose(desk.open_menu(win, *BACKGROUND[1], pid=app.pid), LOAD_ON_STARTUP)
            desk.wait_until(lambda: not os.path.exists(entry), "the autostart entry removed")
            self.exit_program(desk, app, icon)
            self.assertEqual(read_reg(desk.profile.hive)[OPTION]["LoadOnStartup"], 0)


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
