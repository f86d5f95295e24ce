#!/usr/bin/python3
"""Tevrin.exe end to end under Wine: on a fake RAS line (the fake rasapi32.dll
beside the program, answering from a file this test writes) it keeps the line
busy by fetching a page from a loopback nginx, shows the figures and the
session's clock, hangs up by itself after a minute; "Exit..." and the end of
the session save the settings in the registry; "Load on Startup" writes and
removes the Run value; a second copy shows the first one's window and exits 0;
the icon sits in tint2 with the tip of the switch's state and opens its menu
on a click; the menu's items do what they say (the switch's caption and tip,
the check box that follows "Auto Disconnect", the About window, a start in the
tray after "Start Minimized", "Show Window"); the traffic picture opened from
the menu and by a double click on the figures draws bars that follow the
line's counters, marks the fetches and keeps its place and size; with
"Notify" on, the line's drop shows a balloon over the icon.

    /usr/bin/python3 test_tevrin.py --probe probe.exe --program Tevrin.exe
        --rasapi32 rasapi32.dll --ids control_ids.h [unittest options]
"""

import argparse
import os
import re
import shutil
import sys
import unittest
from decimal import ROUND_HALF_UP, Decimal

from winsession import WINE_OVERRIDES, WineDesktop, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from nginx import Nginx  # noqa: E402

ARGS = None
IDS = {}
MAIN = "class=TevrinMainForm"
SETTINGS_KEY = r"HKCU\Software\Garrund Software\Tevrin"
OPTION_KEY = SETTINGS_KEY + r"\Option"
POSITION_KEY = SETTINGS_KEY + r"\Position"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
PAGE = b"".join(b"<p>%04d keeps the line busy</p>\n" % i for i in range(6144 // 32))
INTERVAL = 10      # seconds in the traffic window
BYTE_CHECK = 4     # Kb expected within it
HANG_UP = 1        # minutes until the automatic disconnect
CONNECTED = "8192 Connected/Online"
START_TIMEOUT = 30.0
FETCH_TIMEOUT = 30.0
TIP_TIMEOUT = 15.0
HANG_UP_TIMEOUT = HANG_UP * 60 + 30.0
PICTURE = "class=TevrinTrafficWindow"
PICTURE_INTERVAL = 20  # seconds in the window: room for three bars side by side
# System colours (GetSysColor) the picture draws in.
COLOR_WINDOWTEXT = 8
COLOR_HIGHLIGHT = 13
STAMP = re.compile(r"^\d+/\d+/\d+(?: \d+:\d\d:\d\d(?: [AP]M)?)? - (.*)$")


def read_ids(path):
    """The window classes' and controls' numbers the program is built with."""
    with open(path, encoding="utf-8") as f:
        return {m.group(1): int(m.group(2))
                for m in re.finditer(r"^#define (ID[CM]_\w+) (\d+)$", f.read(), re.M)}


def kb(amount):
    """A figure as the window shows it: Kb with two decimals, half up."""
    return str((Decimal(amount) / 1024).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def stamp_seconds(line):
    """The time of day of a timestamped log line, in seconds."""
    m = re.match(r"^\d+/\d+/\d+ (\d+):(\d\d):(\d\d)(?: ([AP]M))? - ", line)
    if not m:
        raise AssertionError(f"not a timestamped line: {line!r}")
    hour, minute, second = (int(g) for g in m.groups()[:3])
    if m.group(4):
        hour = hour % 12 + (12 if m.group(4) == "PM" else 0)
    return hour * 3600 + minute * 60 + second


def text_of(line):
    m = STAMP.match(line)
    return m.group(1) if m else line


class TevrinDesktop:
    """A desktop with the program copied into a folder with the fake RAS beside it."""

    def __init__(self, test, connections=""):
        self.test = test
        self.desk = WineDesktop(ARGS.probe)
        self.desk.start()
        test.addCleanup(self.desk.close)
        self.folder = os.path.join(self.desk.root_dir, "Tevrin")
        os.makedirs(self.folder)
        shutil.copy(ARGS.program, os.path.join(self.folder, "Tevrin.exe"))
        shutil.copy(ARGS.rasapi32, os.path.join(self.folder, "rasapi32.dll"))
        self.ras = os.path.join(self.desk.root_dir, "ras.txt")
        self.write_line(connections)
        self.program = self.windows_path(os.path.join(self.folder, "Tevrin.exe"))
        # Nothing left from another case of this prefix.
        for key in (SETTINGS_KEY,):
            self.desk.wine("reg", "delete", key, "/f", check=False)
        self.desk.wine("reg", "delete", RUN_KEY, "/v", "Tevrin", "/f", check=False)

    @staticmethod
    def windows_path(path):
        return "Z:" + path.replace("/", "\\")

    def write_line(self, text):
        # Whole under another name, then moved, so the fake never reads half.
        with open(self.ras + ".new", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(self.ras + ".new", self.ras)

    def set_settings(self, **values):
        for name, value in values.items():
            kind = "REG_DWORD" if isinstance(value, int) else "REG_SZ"
            self.desk.wine("reg", "add", OPTION_KEY, "/v", name, "/t", kind, "/d", str(value),
                           "/f")

    def launch(self):
        return self.desk.launch_windows(
            [os.path.join(self.folder, "Tevrin.exe")],
            extra_env={"WINEDLLOVERRIDES": WINE_OVERRIDES + ";rasapi32=n",
                       "TEVRIN_FAKE_RAS": self.windows_path(self.ras)})

    def log(self):
        """The log's lines, oldest first (the box shows the newest on top)."""
        text = self.desk.text(MAIN, IDS["IDC_DATALOG"]) or ""
        return [line for line in reversed(text.split("\n")) if line]

    def wait_for_log(self, predicate, what, start=0, timeout=FETCH_TIMEOUT):
        """Waits for a log line from index start on that predicate takes; (index, text)."""
        def found():
            for index, line in enumerate(self.log()[start:], start):
                if predicate(text_of(line)):
                    return index, text_of(line)
            return None
        try:
            return wait_until(found, what, timeout, step=0.25)
        except TimeoutError as e:
            raise TimeoutError(f"{e}; the log:\n" + "\n".join(self.log())) from None

    def label(self, name, prefix):
        text = self.desk.text(MAIN, IDS[name]) or ""
        return text[len(prefix):] if text.startswith(prefix) else None

    def settings(self):
        return self.desk.reg_query(OPTION_KEY) or {}


class KeepAliveTest(unittest.TestCase):
    def test_keep_alive_on_a_line_then_the_hang_up(self):
        with Nginx({"page.html": PAGE}) as web:
            t = TevrinDesktop(self, "conn handle=5 state=8192 tx=1000 rx=1000 name=Line\n"
                                    "text 601 The port is not open.\n")
            desk = t.desk
            url = web.url("/page.html")
            t.set_settings(Web=url, ByteCheck=str(BYTE_CHECK), Interval=str(INTERVAL),
                           Disconnect=str(HANG_UP), HangUp=1, Tevrin=1, StartMinimized=0)
            app = t.launch()
            desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
            t.wait_for_log(lambda line: line == CONNECTED, "the line's state", timeout=START_TIMEOUT)
            desk.wait_until(lambda: re.fullmatch(r"Tevrin - 00:00:0[1-9]", desk.text(MAIN) or ""),
                            "the title to count the session")

            # Little traffic, so the first measured second fetches the page; the
            # fetch goes over loopback, not the line, so the line stays below and
            # the program fetches every second until the line's counters move.
            first, _ = t.wait_for_log(lambda line: line == "Connected: OK", "a fetch")
            t.wait_for_log(lambda line: line.startswith("Disconnected: "), "the fetch's end", first)
            self.assertEqual([text_of(line) for line in t.log()[first:first + 3]],
                             ["Connected: OK", f"Received: {len(PAGE)} bytes",
                              "Disconnected: OK"])
            requests = web.access_log()
            self.assertGreaterEqual(len(requests), 1, requests)
            self.assertRegex(requests[0], r'"GET /page\.html HTTP/1\.0" 200 ')

            # The line carries 6000 bytes at once: the figures show them, and
            # no fetch comes while they are inside the window.
            t.write_line("conn handle=5 state=8192 tx=1000 rx=7000 name=Line\n"
                         "text 601 The port is not open.\n")
            desk.wait_until(
                lambda: (t.label("IDC_LABELCURRENTDATA", "Current data "),
                         t.label("IDC_LABELCURRENTBANDWIDTH", "Current bandwidth average "))
                == (f"{kb(6000)} Kb", f"{kb(Decimal(6000) / INTERVAL)} Kb/s"),
                "the figures to show the line's traffic")
            self.assertEqual(t.label("IDC_LABELEXPECTDATA", "Expect data "), f"{BYTE_CHECK} Kb")
            lines = t.log()
            last = max(i for i, line in enumerate(lines) if text_of(line) == "Connected: OK")
            # Once they slid out, the next fetch.
            second, _ = t.wait_for_log(lambda line: line == "Connected: OK", "the next fetch",
                                       last + 1, INTERVAL + FETCH_TIMEOUT)
            t.wait_for_log(lambda line: line.startswith("Disconnected: "), "its end", second)
            lines = t.log()
            gap = stamp_seconds(lines[second]) - stamp_seconds(lines[last])
            self.assertGreaterEqual(gap, INTERVAL - 1, lines)
            self.assertLessEqual(gap, INTERVAL + 6, lines)

            # The automatic disconnect at the minute: RAS is told to hang up,
            # the line goes, and the next tick logs it.
            def hung_up():
                with open(t.ras, encoding="utf-8") as f:
                    state = f.read()
                return "hung_up=1" in state or "conn " not in state
            wait_until(hung_up, "the hang-up", HANG_UP_TIMEOUT, step=0.5)
            with open(t.ras + ".log", encoding="utf-8") as f:
                self.assertIn("RasHangUpW 5", f.read())
            _, gone = t.wait_for_log(lambda line: line.startswith("601 "), "the line's end",
                                     second)
            self.assertIn(desk.text(MAIN), (f"Tevrin - 00:{HANG_UP:02d}:00",
                                            f"Tevrin - 00:{HANG_UP:02d}:01"))
            lines = [text_of(line) for line in t.log()]
            self.assertEqual(lines.count(CONNECTED), 1, lines)

            # A setting changed in its box, then "Exit..." saves them all.
            desk.probe("settext", MAIN, str(IDS["IDC_EDITINTERVAL"]), "12")
            desk.wait_for_text(MAIN, IDS["IDC_GROUPBOX"], lambda t: t == " Last 12 seconds ",
                               "the window length to follow the box")
            desk.probe("command", MAIN, str(IDS["IDM_EXIT"]))
            self.assertEqual(app.wait(30), 0, app.stderr())
            saved = t.settings()
            for name, value in [("Web", ("REG_SZ", url)), ("ByteCheck", ("REG_SZ", "4")),
                                ("Interval", ("REG_SZ", "12")), ("Disconnect", ("REG_SZ", "1")),
                                ("Tevrin", ("REG_DWORD", "0x1")), ("HangUp", ("REG_DWORD", "0x1")),
                                ("StartMinimized", ("REG_DWORD", "0x0"))]:
                with self.subTest(value=name):
                    self.assertEqual(saved.get(name), value, saved)
            self.assertEqual(saved.get("LoadOnStartup"), ("REG_DWORD", "0x0"), saved)
            position = desk.reg_query(POSITION_KEY) or {}
            self.assertEqual(sorted((name, kind) for name, (kind, _) in position.items()),
                             [("MainLeft", "REG_DWORD"), ("MainTop", "REG_DWORD")], position)


class ShellTest(unittest.TestCase):
    def test_startup_entry_second_copy_tray_and_end_of_session(self):
        t = TevrinDesktop(self)
        desk = t.desk
        t.set_settings(StartMinimized=0)
        app = t.launch()
        desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
        self.assertEqual(desk.probe("show", MAIN)[1], ["shown"])

        # "Load on Startup" writes the Run value naming the program, and removes it.
        desk.probe("command", MAIN, str(IDS["IDM_LOADONSTARTUP"]))
        value = desk.wait_until(lambda: desk.reg_query(RUN_KEY, "Tevrin"), "the Run value")
        self.assertEqual(value["Tevrin"][0], "REG_SZ")
        self.assertEqual(value["Tevrin"][1].strip('"').lower(), t.program.lower())
        desk.probe("command", MAIN, str(IDS["IDM_LOADONSTARTUP"]))
        desk.wait_until(lambda: desk.reg_query(RUN_KEY, "Tevrin") is None,
                        "the Run value to go")

        # Into the tray by the close box; a second copy shows it again and exits 0.
        desk.probe("close", MAIN)
        desk.wait_until(lambda: desk.probe("show", MAIN)[1] == ["hidden"], "the window to hide")
        second = t.launch()
        self.assertEqual(second.wait(START_TIMEOUT), 0, second.stderr())
        desk.wait_until(lambda: desk.probe("show", MAIN)[1] == ["shown"],
                        "the first copy's window to show")
        self.assertTrue(app.running())

        # The end of the session saves what the boxes hold, and the program ends.
        desk.probe("settext", MAIN, str(IDS["IDC_EDITWEB"]), "http://127.0.0.1:9/ended")
        desk.wait_until(lambda: desk.text(MAIN, IDS["IDC_EDITWEB"]) == "http://127.0.0.1:9/ended",
                        "the box to take the text")
        self.assertEqual(desk.probe("endsession", MAIN)[1], ["end"])
        self.assertEqual(t.settings().get("Web"), ("REG_SZ", "http://127.0.0.1:9/ended"))


class TrayTest(unittest.TestCase):
    def wait_for_tip(self, desk, icon, tip):
        """Waits until the icon's tooltip reads tip (each look rests the pointer anew)."""
        seen = []

        def shows():
            # Wine's tooltip may not come up again on one rest of the pointer:
            # that look counts as none, and the pointer rests again.
            try:
                seen.append(desk.tray_tip(icon, timeout=TIP_TIMEOUT))
            except TimeoutError:
                seen.append(None)
            return seen[-1] == tip
        try:
            desk.wait_until(shows, f"the tip {tip!r}", timeout=4 * TIP_TIMEOUT)
        except TimeoutError as e:
            raise TimeoutError(f"{e}; the tips seen: {sorted(set(seen), key=str)}") from None

    def test_icon_in_tint2_shows_its_tip_and_opens_its_menu(self):
        t = TevrinDesktop(self, "conn handle=5 state=8192 tx=0 rx=0 name=Line\n")
        desk = t.desk
        app = t.launch()
        desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
        [icon] = desk.wait_for_tray_icons(1, START_TIMEOUT)
        # No settings stored: keep-alive off, the tip the Linux edition shows then.
        self.assertEqual(desk.tray_tip(icon), "Tevrin - Disable")

        # A right click opens Windows' popup menu window (its items cannot be
        # read from outside); Escape closes it.
        def menu_shown():
            return any(cls == "#32768" and visible
                       for _pid, visible, cls, _title in desk.windows().values())
        self.assertFalse(menu_shown())
        desk.click_tray_icon(icon, button=3)
        desk.wait_until(menu_shown, "the icon's menu to open")
        desk.xtool("xdotool", "key", "Escape")
        desk.wait_until(lambda: not menu_shown(), "the menu to close")

        # The menu's items, chosen as WM_COMMAND: the keep-alive switch turns
        # the button's caption and the tip over, and back.
        for caption, tip in (("Disable", "Tevrin - Enable"), ("Enable", "Tevrin - Disable")):
            with self.subTest(tip=tip):
                desk.probe("command", MAIN, str(IDS["IDM_TEVRIN"]))
                desk.wait_for_text(MAIN, IDS["IDC_BUTTONENABLE"], lambda text: text == caption,
                                   f"the button's caption {caption!r}")
                self.wait_for_tip(desk, icon, tip)

        # "Auto Disconnect": the check box follows the item's mark, and back.
        def hang_up_box():
            return desk.probe("checked", MAIN, str(IDS["IDC_CBHANGUP"]))[1]
        first = hang_up_box()
        self.assertIn(first, (["checked"], ["unchecked"]))
        other = ["unchecked"] if first == ["checked"] else ["checked"]
        for state in (other, first):
            with self.subTest(hang_up=state):
                desk.probe("command", MAIN, str(IDS["IDM_HANGUP"]))
                desk.wait_until(lambda: hang_up_box() == state, f"the check box {state}")

        # "About Tevrin" shows the picture window; Escape hides it again.
        def about_shown():
            return any(cls == "TevrinAboutWindow" and visible
                       for _pid, visible, cls, _title in desk.windows().values())
        self.assertFalse(about_shown())
        desk.probe("command", MAIN, str(IDS["IDM_ABOUT"]))
        desk.wait_until(about_shown, "the About window to show")
        desk.xtool("xdotool", "key", "Escape")
        desk.wait_until(lambda: not about_shown(), "the About window to hide")

        # "Start Minimized" only flips its mark; "Exit..." stores it, and the
        # next start goes into the tray; "Show Window" brings the window back.
        self.assertEqual(desk.probe("show", MAIN)[1], ["shown"])
        desk.probe("command", MAIN, str(IDS["IDM_STARTMINIMIZED"]))
        desk.probe("command", MAIN, str(IDS["IDM_EXIT"]))
        self.assertEqual(app.wait(30), 0, app.stderr())
        self.assertEqual(t.settings().get("StartMinimized"), ("REG_DWORD", "0x1"))
        desk.wait_for_tray_icons(0)
        app = t.launch()
        desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
        [icon] = desk.wait_for_tray_icons(1, START_TIMEOUT)
        self.assertEqual(desk.probe("show", MAIN)[1], ["hidden"])
        desk.probe("command", MAIN, str(IDS["IDM_SHOWWINDOW"]))
        desk.wait_until(lambda: desk.probe("show", MAIN)[1] == ["shown"],
                        "the window to come back from the tray")
        self.assertTrue(app.running())


def bars_of(picture, colour):
    """The bars the picture shows, left to right: (first column, last column,
    top row, height) of each run of columns holding the bars' colour. A bar's
    height is its tallest column: a fetch's line or the expected line across
    it takes a pixel or two off some of its columns."""
    counts = picture.column_counts(colour)
    bars = []
    x = 0
    while x < picture.width:
        if counts[x] == 0:
            x += 1
            continue
        start = x
        while x < picture.width and counts[x] > 0:
            x += 1
        middle = (start + x) // 2
        top = min(y for y in range(picture.height) if picture.pixel(middle, y) == colour)
        bars.append((start, x - 1, top, max(counts[start:x])))
    return bars


class TrafficPictureTest(unittest.TestCase):
    def picture_shown(self, desk):
        return desk.probe("show", PICTURE, check=False)[1] == ["shown"]

    def shot(self, desk):
        return desk.screen_picture(desk.box("client", PICTURE))

    def wait_for_bars(self, desk, colour, count):
        """Waits until the picture shows count bars; (the picture, its bars)."""
        def seen():
            picture = self.shot(desk)
            bars = bars_of(picture, colour)
            return (picture, bars) if len(bars) == count else None
        return desk.wait_until(seen, f"{count} bars in the picture")

    def test_picture_from_the_menu_follows_the_line_and_keeps_its_place(self):
        with Nginx({"page.html": PAGE}) as web:
            t = TevrinDesktop(self, "conn handle=5 state=8192 tx=1000 rx=1000 name=Line\n")
            desk = t.desk
            t.set_settings(Web=web.url("/page.html"), ByteCheck="1",
                           Interval=str(PICTURE_INTERVAL), HangUp=0, Tevrin=1,
                           StartMinimized=0)
            app = t.launch()
            desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
            # The quiet line is fetched for each second.
            t.wait_for_log(lambda line: line == "Connected: OK", "a fetch")
            # Made at the first opening only.
            self.assertEqual(desk.probe("text", PICTURE, check=False)[0], 1)

            desk.probe("command", MAIN, str(IDS["IDM_TRAFFIC"]))
            desk.wait_until(lambda: self.picture_shown(desk), "the picture to show")
            self.assertEqual(desk.text(PICTURE), "Tevrin - Traffic")
            desk.wait_until(lambda: desk.probe("foreground")[1] == ["TevrinTrafficWindow"],
                            "the picture in front")
            bar, ink = desk.syscolor(COLOR_HIGHLIGHT), desk.syscolor(COLOR_WINDOWTEXT)
            self.assertEqual(bars_of(self.shot(desk), bar), [], "no traffic yet, no bar")

            # Each change of the counters is one second's traffic: its bar, as
            # high as its bytes, beside the ones before.
            rx = 1000
            for count, added in enumerate((8192, 4096, 2048), 1):
                rx += added
                t.write_line(f"conn handle=5 state=8192 tx=1000 rx={rx} name=Line\n")
                picture, bars = self.wait_for_bars(desk, bar, count)
                heights = [height for _x0, _x1, _top, height in bars]
                self.assertGreater(heights[0], 40, bars)
                for height, share in zip(heights, (1, 0.5, 0.25)):
                    self.assertLessEqual(abs(height - heights[0] * share), 3, (added, bars))

            # The fetches before the traffic came are marked on the plot's top
            # (which the tallest bar reaches), left of the bars, right of the axis.
            first, _last, plot_top, _height = bars[0]
            black = picture.column_counts(ink)
            axis = max(range(first), key=lambda x: black[x])
            self.assertGreater(picture.count(ink, axis + 2, plot_top + 2, first, plot_top + 5), 0,
                               "no fetch marked")

            # Resized no smaller than its minimum, then moved and resized.
            frame = desk.box("rect", PICTURE)
            desk.probe("move", PICTURE, "100", "120", "200", "100")
            desk.wait_until(lambda: desk.box("rect", PICTURE) != frame, "the picture to move")
            _x, _y, width, height = desk.box("rect", PICTURE)
            self.assertGreaterEqual(width, 320)
            self.assertGreaterEqual(height, 200)
            desk.probe("move", PICTURE, "100", "120", "520", "300")
            desk.wait_until(lambda: desk.box("rect", PICTURE) == (100, 120, 520, 300),
                            "the picture's new frame")

            # "Traffic..." brings the open picture in front again.
            desk.probe("command", MAIN, str(IDS["IDM_SHOWWINDOW"]))
            desk.wait_until(lambda: desk.probe("foreground")[1] == ["TevrinMainForm"],
                            "the main window in front")
            desk.probe("command", MAIN, str(IDS["IDM_TRAFFIC"]))
            desk.wait_until(lambda: desk.probe("foreground")[1] == ["TevrinTrafficWindow"],
                            "the picture in front again")

            # Closed, it only hides; "Exit..." stores its frame beside the window's.
            desk.probe("close", PICTURE)
            desk.wait_until(lambda: not self.picture_shown(desk), "the picture to hide")
            desk.probe("command", MAIN, str(IDS["IDM_EXIT"]))
            self.assertEqual(app.wait(30), 0, app.stderr())
            position = desk.reg_query(POSITION_KEY) or {}
            stored = {name: (kind, int(value, 16)) for name, (kind, value) in position.items()
                      if name.startswith("Traffic")}
            self.assertEqual(stored, {"TrafficLeft": ("REG_DWORD", 100),
                                      "TrafficTop": ("REG_DWORD", 120),
                                      "TrafficWidth": ("REG_DWORD", 520),
                                      "TrafficHeight": ("REG_DWORD", 300)}, position)

            # The next start: a double click on the figures' group box opens
            # it where it was left.
            app = t.launch()
            desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
            desk.wait_until(lambda: desk.probe("show", MAIN)[1] == ["shown"], "the window")
            self.assertEqual(desk.probe("text", PICTURE, check=False)[0], 1)
            x, y, width, height = desk.box("rect", MAIN, str(IDS["IDC_GROUPBOX"]))
            desk.xtool("xdotool", "mousemove", str(x + 8), str(y + height - 8))
            desk.xtool("xdotool", "click", "--repeat", "2", "1")
            desk.wait_until(lambda: self.picture_shown(desk), "the picture to open")
            self.assertEqual(desk.box("rect", PICTURE), (100, 120, 520, 300))
            desk.probe("command", MAIN, str(IDS["IDM_EXIT"]))
            self.assertEqual(app.wait(30), 0, app.stderr())


class NotifyTest(unittest.TestCase):
    def test_the_line_dropping_shows_one_balloon_when_notify_is_on(self):
        t = TevrinDesktop(self, "conn handle=5 state=8192 tx=1000 rx=1000 name=Line\n"
                                "text 601 The port is not open.\n")
        desk = t.desk
        t.set_settings(StartMinimized=0, HangUp=0)
        app = t.launch()
        desk.wait_for_window(MAIN, timeout=START_TIMEOUT)
        desk.wait_for_tray_icons(1, START_TIMEOUT)
        desk.probe("command", MAIN, str(IDS["IDM_NOTIFY"]))
        desk.wait_until(lambda: re.fullmatch(r"Tevrin - 00:00:0[1-9]", desk.text(MAIN) or ""),
                        "the title to count the session")
        self.assertEqual(desk.balloons(), [])

        # The line goes without Tevrin's hang-up.
        t.write_line("text 601 The port is not open.\n")
        t.wait_for_log(lambda line: line.startswith("601 "), "the line's end")
        shown = desk.wait_until(lambda: desk.balloons() or None, "the balloon")
        self.assertEqual(len(shown), 1, shown)
        self.assertRegex(shown[0], r"^The line dropped after 00:00:\d\d\.$")

        desk.probe("command", MAIN, str(IDS["IDM_EXIT"]))
        self.assertEqual(app.wait(30), 0, app.stderr())
        self.assertEqual(t.settings().get("Notify"), ("REG_DWORD", "0x1"))


def main():
    global ARGS, IDS
    parser = argparse.ArgumentParser()
    for option in ("--probe", "--program", "--rasapi32", "--ids"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    IDS = read_ids(ARGS.ids)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
