#!/usr/bin/python3
"""The traffic picture and the desktop notifications, as a user meets them: the
picture opened from the tray menu and from the figures' box, placed and kept; on
a fake modem's real line its bars follow the line's counters (read from its
pixels and from what it tells a screen reader); and a real notification service
(dunst) on the session bus hears once of each event: the automatic hang-up, a
failed keep-alive fetch twice in a row, the line dropping.

    /usr/bin/python3 test_traffic.py --build-dir build --fakemodem build/.../fakemodem

The line's cases need root, pppd and nginx, and skip otherwise.
TEVRIN_SCREENSHOTS=1 also refreshes docs/screenshots/traffic-*.png.
"""

import os
import re
import shutil
import signal
import unittest

from e2e_common import (BANNER, LINE_TITLE, OPTION, SOURCE_DIR, TITLE, crash_lines, menu_steps,
                        parse_args, write_line_options)
from harness import Desktop, read_reg, write_reg
from test_keepalive_line import (BYTE_CHECK, CONNECTED, GONE, HANG_UP, HANG_UP_TIMEOUT, INTERVAL,
                                 PAGE, START_TIMEOUT, line_bytes, line_under_test)

BUILD_DIR = None
FAKEMODEM = None
BINARY = None

PICTURE_TITLE = "Tevrin - Traffic"
PICTURE_NAME = "Traffic picture"
POSITION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position"
OFF = "Keep-alive is off: the window fills while it is on."
# The figures' group box in the main window's client area: (x, y, width, height).
GROUP_BOX = (11, 82, 377, 73)
# Qt's own palette where the desktop gives none: the bars are drawn in its
# highlight colour on its white base.
HIGHLIGHT = (0x30, 0x8C, 0xC6)
BASE = (0xFF, 0xFF, 0xFF)
REFUSED = re.compile(r" - Connected: \[10061\] Connection refused$")
# Waits: generous, for a loaded machine; each is a poll of a condition.
NOTIFY_TIMEOUT = 30.0


def picture(desk, app):
    """The picture's accessible node, or None while it is not published."""
    return next((n for n in desk.accessible_tree(app.pid, text_limit=0)
                 if n["name"] == PICTURE_NAME), None)


def described_bars(description):
    """(seconds per bar, interval, the newest bars' bytes oldest first, expected Kb/s)
    as the picture describes them; None when it shows no bars."""
    scale = re.search(r"(\d+) s per bar over the last (\d+) s\.", description)
    bars = re.search(r"Newest \d+ bars, oldest first, in bytes: ([0-9 ]*)\.", description)
    expected = re.search(r"Expected ([0-9.]+) Kb/s\.", description)
    if not (scale and bars and expected):
        return None
    return (int(scale.group(1)), int(scale.group(2)),
            [int(b) for b in bars.group(1).split()], float(expected.group(1)))


def columns(data, width, colour):
    """Per pixel column of a BGRX picture: how many pixels have the colour, and the
    lowest row holding one (-1 where none)."""
    wanted = bytes((colour[2], colour[1], colour[0]))
    counts, lowest = [0] * width, [-1] * width
    for i in range(0, len(data), 4):
        if data[i:i + 3] == wanted:
            x, y = (i // 4) % width, (i // 4) // width
            counts[x] += 1
            lowest[x] = max(lowest[x], y)
    return counts, lowest


def reddest_row(data, width):
    """The row with the most clearly red pixels: the expected line."""
    rows = {}
    for i in range(0, len(data), 4):
        b, g, r = data[i], data[i + 1], data[i + 2]
        if r > g + 60 and r > b + 60:
            y = (i // 4) // width
            rows[y] = rows.get(y, 0) + 1
    return max(rows, key=rows.get) if rows else None


class TrafficCase(unittest.TestCase):
    maxDiff = None

    def open_from_menu(self, desk, app, icon):
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), menu_steps("Traffic..."))
        return desk.wait_for_window(PICTURE_TITLE, pid=app.pid)

    def description(self, desk, app):
        node = desk.wait_until(lambda: picture(desk, app), "the picture to be published")
        return node["description"]

    def screenshot(self, desk, win, name):
        if os.environ.get("TEVRIN_SCREENSHOTS") != "1":
            return
        target = os.path.join(SOURCE_DIR, "docs", "screenshots", f"traffic-{name}.png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shot = desk.screenshot(win, os.path.join(desk.root_dir, "shot.png"), frame=True)
        shutil.copyfile(shot, target)


class PictureWindowTest(TrafficCase):
    """The window itself, with no line: how it opens, what it says, where it goes."""

    WAYS_IN = [
        ("Traffic... in the tray menu",
         lambda self, desk, app, win, icon: self.open_from_menu(desk, app, icon)),
        ("a double click on the figures' box",
         lambda self, desk, app, win, icon: (
             desk.double_click(win, GROUP_BOX[0] + 200, GROUP_BOX[1] + 60),
             desk.wait_for_window(PICTURE_TITLE, pid=app.pid))[1]),
    ]

    def test_opens_says_the_switch_is_off_and_keeps_its_place(self):
        desk = self.enterContext(Desktop(tray=True, accessibility=True))
        app, win, icon = desk.launch_ready([BINARY], TITLE, BANNER)
        # Not made at start.
        self.assertEqual(desk.windows_titled(PICTURE_TITLE), [])
        self.assertIsNone(picture(desk, app))

        for name, way_in in self.WAYS_IN:
            with self.subTest(name):
                shown = way_in(self, desk, app, win, icon)
                desk.sync(shown)
                self.assertEqual(desk.geometry(shown)[2:], (480, 260))
                desk.wait_until(lambda: desk.active_window() == shown, "the picture in front")
                said = self.description(desk, app)
                self.assertTrue(said.startswith(OFF + " No session. Keep-alive: 0 fetches, 0.0 Kb "
                                                "this session. Keep-alive: 0 fetches, 0.0 Kb "
                                                "today."), said)
                desk.close_window(shown)
                desk.wait_until(lambda: desk.windows_titled(PICTURE_TITLE) == [],
                                "the picture to close")

        # "Traffic..." on an open picture brings that one to the front.
        shown = self.open_from_menu(desk, app, icon)
        desk.activate(win)
        desk.wait_until(lambda: desk.active_window() == win, "the main window in front")
        again = self.open_from_menu(desk, app, icon)
        self.assertEqual(again, shown)
        desk.wait_until(lambda: desk.active_window() == shown, "the picture in front again")
        self.assertEqual(desk.windows_titled(PICTURE_TITLE), [shown])

        # Never smaller than its least size.
        desk.xtool("xdotool", "windowsize", "--sync", str(shown), "100", "80", check=False)
        desk.sync(shown)
        self.assertEqual(desk.geometry(shown)[2:], (320, 200))

        # Moved and resized; "Exit..." keeps that beside the main window's place: the
        # frame's place, and the size inside it.
        desk.xtool("xdotool", "windowsize", "--sync", str(shown), "600", "300")
        desk.xtool("xdotool", "windowmove", "--sync", str(shown), "200", "150")
        desk.wait_until(lambda: desk.geometry(shown) == (200, 150, 600, 300),
                        "the picture moved and resized")
        desk.sync(shown)
        frame = desk.geometry(desk.frame(shown))[:2]
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), menu_steps("Exit..."))
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())
        stored = read_reg(desk.profile.hive)[POSITION]
        self.assertEqual([stored.get(k) for k in ("TrafficLeft", "TrafficTop", "TrafficWidth",
                                                  "TrafficHeight")], [*frame, 600, 300])

        # The next start opens it there, at that size.
        app, win, icon = desk.launch_ready([BINARY], TITLE, BANNER)
        shown = self.open_from_menu(desk, app, icon)
        desk.sync(shown)
        self.assertEqual(desk.geometry(desk.frame(shown))[:2], frame)
        self.assertEqual(desk.geometry(shown), (200, 150, 600, 300))

    def test_a_place_not_whole_is_none(self):
        # Each row: what Position holds of the picture's place; the window then
        # opens at the default size wherever the window manager puts it.
        rows = [
            ("three of four", {"TrafficLeft": 200, "TrafficTop": 150, "TrafficWidth": 600}),
            ("no width", {"TrafficLeft": 200, "TrafficTop": 150, "TrafficWidth": 0,
                          "TrafficHeight": 300}),
        ]
        desk = self.enterContext(Desktop(tray=True))
        for name, position in rows:
            with self.subTest(name):
                write_reg(desk.profile.hive, {POSITION: position})
                app, win, icon = desk.launch_ready([BINARY], TITLE, BANNER)
                try:
                    shown = self.open_from_menu(desk, app, icon)
                    desk.sync(shown)
                    self.assertEqual(desk.geometry(shown)[2:], (480, 260))
                finally:
                    app.stop()


class PictureOnALineTest(TrafficCase):
    """The picture and the notifications on a fake modem's real line."""

    def setUp(self):
        if shutil.which("dunst") is None:
            self.skipTest("needs dunst (installed by scripts/setup --tests)")
        self.binary, self.line, self.web = line_under_test(self, BUILD_DIR, FAKEMODEM)
        self.desk = None

    def make_desk(self, service=True):
        """The desktop: with a session bus, the accessibility bus and dunst serving
        notifications; or (service=False) a session bus that serves none and starts
        none on request."""
        if service:
            self.desk = self.enterContext(Desktop(tray=True, accessibility=True))
            self.desk.start_notification_service()
        else:
            self.desk = self.enterContext(Desktop(tray=True, bus=True, bus_services=False))
        return self.desk

    def start(self, url, extra_env=None):
        desk = self.desk or self.make_desk()
        write_line_options(desk.profile.hive, url, BYTE_CHECK, INTERVAL, HANG_UP)
        hive = read_reg(desk.profile.hive)
        hive[OPTION]["Notify"] = 1
        write_reg(desk.profile.hive, hive)
        app = desk.launch(["ip", "netns", "exec", self.line.ns_a, self.binary],
                          extra_env=extra_env)
        win = desk.wait_for_window(LINE_TITLE, pid=app.pid, timeout=START_TIMEOUT)
        app.wait_for_log(BANNER)
        app.wait_for_log(CONNECTED, START_TIMEOUT)
        return app, win, desk.wait_for_tray_icon(pid=app.pid)

    def bodies(self):
        seen = self.desk.notifications()
        for n in seen:
            self.assertEqual((n["appname"], n["summary"]), ("Tevrin", "Tevrin"), seen)
        return [n["body"] for n in seen]

    def assertBarsOnScreen(self, win, bars, seconds_per_bar, expected):
        """The picture's pixels: the tallest bar stands as high over the plot's floor,
        against the expected line, as its rate is against the expected rate."""
        desk = self.desk
        width, height = desk.geometry(win)[2:]
        data = desk.pixels(win, 0, 0, width, height)
        counts, lowest = columns(data, width, HIGHLIGHT)
        tallest = max(range(width), key=lambda x: counts[x])
        self.assertGreater(counts[tallest], 0, "no bar on the screen")
        floor = lowest[tallest] + 1
        line_row = reddest_row(data, width)
        self.assertIsNotNone(line_row, "no expected line on the screen")
        rate = max(bars) / seconds_per_bar / 1024
        # The expected line's height over the floor, from the bar's: the bar is the
        # longer of the two, so its pixel is the finer measure.
        self.assertAlmostEqual(floor - line_row, counts[tallest] * expected / rate, delta=1.5,
                               msg=f"bar {counts[tallest]} px for {rate:.2f} Kb/s, line at "
                                   f"{floor - line_row} px for {expected} Kb/s")

    def check_first_fetch(self, extra_env=None):
        """Starts the program on the line, opens the picture and checks what it shows
        of the first fetch. Returns (app, tray icon, picture window)."""
        desk, line = self.make_desk(), self.line
        quiet = line_bytes(line)
        app, win, icon = self.start(self.web.url("/page.html"), extra_env)
        shown = self.open_from_menu(desk, app, icon)

        # The first fetch: its bytes are in the picture's bars as the line counted
        # them, with a mark where it started, and the session's spending under it.
        app.wait_for_log(re.compile(r" - Disconnected: OK$"), START_TIMEOUT)
        seen = {}

        def bars_follow_the_line():
            seen["line"] = line_bytes(line) - quiet
            seen["said"] = self.description(desk, app)
            described = described_bars(seen["said"])
            return described and sum(described[2]) == seen["line"] and described
        try:
            per_bar, interval, bars, expected = desk.wait_until(
                bars_follow_the_line, "the bars to hold the line's traffic")
        except TimeoutError:
            self.fail(f"the line carried {seen['line']} bytes; the picture says {seen['said']}")
        self.assertEqual((per_bar, interval, expected), (1, INTERVAL, BYTE_CHECK / INTERVAL))
        self.assertGreater(max(bars), len(PAGE))
        said = seen["said"]
        self.assertRegex(said, r"Keep-alive fetches: 1, the newest [0-9] s ago\.")
        self.assertRegex(said, r"Session 00:00:[0-9]{2}\. Keep-alive: 1 fetch, [0-9]+\.[0-9] Kb "
                               r"this session\. Keep-alive: 1 fetch, [0-9]+\.[0-9] Kb today\.")
        spent = float(re.search(r"1 fetch, ([0-9.]+) Kb this session", said).group(1))
        self.assertGreaterEqual(spent, round(len(PAGE) / 1024, 1))
        self.assertLess(spent * 1024, seen["line"])
        desk.sync(shown)
        # The same bars on the screen, unless a tick redrew it meanwhile: then anew.
        for attempt in range(3):
            described = described_bars(self.description(desk, app))
            try:
                self.assertBarsOnScreen(shown, described[2], described[0], described[3])
                break
            except AssertionError:
                if attempt == 2:
                    raise
        return app, icon, shown

    def test_bars_follow_the_line_and_the_hang_up_is_told_once(self):
        app, icon, shown = self.check_first_fetch()
        desk, line = self.desk, self.line
        self.screenshot(desk, shown, "light")

        # The automatic disconnect hangs up at the minute: told once, and no drop
        # is told for it.
        self.assertEqual(line.wait_fakemodem(HANG_UP_TIMEOUT), 0, app.stderr())
        app.wait_for_log(GONE, START_TIMEOUT)
        hung_up = f"The line was hung up after {HANG_UP} minute"
        desk.wait_until(lambda: self.bodies(), "the hang-up to be told", NOTIFY_TIMEOUT)
        desk.wait_until(lambda: "No session." in self.description(desk, app),
                        "the picture to show the session over")
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), menu_steps("Exit..."))
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())
        bodies = self.bodies()
        self.assertEqual(len(bodies), 1, bodies)
        self.assertRegex(bodies[0], "^" + re.escape(hung_up) + r"s?\.$")

    def test_bars_follow_the_line_at_scale_2(self):
        # Twice the pixels: the bars' heights still tell their rates.
        app, icon, shown = self.check_first_fetch({"QT_SCALE_FACTOR": "2"})
        self.screenshot(self.desk, shown, "scale-2")
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    def test_without_a_notification_service_the_tray_tells(self):
        # Nothing on the bus serves notifications: the word comes as the tray's own
        # message, a small window of the program's beside the XEmbed tray.
        desk = self.make_desk(service=False)
        app, win, icon = self.start(f"http://{self.line.addr_b}:9/page.html")
        self.assertEqual(desk.popups(pid=app.pid), [])
        app.wait_for_log(REFUSED, START_TIMEOUT)
        message = desk.wait_until(lambda: (desk.popups(pid=app.pid) or [None])[-1],
                                  "the tray's message", NOTIFY_TIMEOUT)
        width, height = desk.geometry(message)[2:]
        self.assertGreater(width * height, 0)
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    def test_failed_fetches_and_a_drop_are_told_once_each(self):
        desk, line = self.make_desk(), self.line
        # Nothing listens on the far side's port 9: each fetch is refused.
        app, win, icon = self.start(f"http://{line.addr_b}:9/page.html")
        app.wait_for_log(REFUSED, START_TIMEOUT)
        desk.wait_until(lambda: self.bodies(), "the failures to be told", NOTIFY_TIMEOUT)

        # Later failures in a row tell nothing more: two more come and go.
        def failures():
            return sum(1 for text in app.log_lines() if REFUSED.search(text))
        told_at = failures()
        desk.wait_until(lambda: failures() >= max(3, told_at + 2), "two more failures")
        bodies = self.bodies()
        self.assertEqual(len(bodies), 1, bodies)
        self.assertRegex(bodies[0], r"^Keep-alive fetches failed twice in a row: .*10061.*"
                                    r"Connection refused$")

        # The line goes while connected, not hung up by the program: a drop.
        line.process.send_signal(signal.SIGTERM)
        self.assertEqual(line.wait_fakemodem(START_TIMEOUT), 0)
        app.wait_for_log(GONE, START_TIMEOUT)
        desk.wait_until(lambda: len(self.bodies()) > 1, "the drop to be told", NOTIFY_TIMEOUT)
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), menu_steps("Exit..."))
        self.assertEqual(app.wait(), 0, app.stderr())
        bodies = self.bodies()
        self.assertEqual(len(bodies), 2, bodies)
        self.assertRegex(bodies[1], r"^The line dropped after 00:00:[0-9]{2}\.$")


if __name__ == "__main__":
    args, argv = parse_args("--build-dir", "--fakemodem")
    BUILD_DIR = os.path.abspath(args.build_dir)
    FAKEMODEM = os.path.abspath(args.fakemodem)
    BINARY = os.path.join(BUILD_DIR, "src", "shell", "qt", "tevrin")
    unittest.main(argv=argv, verbosity=2)
