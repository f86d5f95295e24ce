#!/usr/bin/python3
"""The keep-alive loop on a real line: the installed program watches a fake
modem's PPP link in a network namespace of its own and keeps it busy by
fetching a page from a real nginx on the line's far side, until its automatic
disconnect hangs the line up after a minute. "Exit..." saves the settings and
the next start finds them.

    /usr/bin/python3 test_keepalive_line.py --build-dir build --fakemodem build/.../fakemodem

Needs root (network namespaces, TUN devices) and pppd (the program watches a
line only where dial-up software is installed); skips otherwise. Takes a little
over a minute, most of it the minute before the automatic disconnect.
TEVRIN_SCREENSHOTS=1 also refreshes docs/screenshots/keepalive-*.png.
"""

import calendar
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from decimal import ROUND_HALF_UP, Decimal

from e2e_common import (BANNER, LINE_TITLE, SOURCE_DIR, TITLE, crash_lines, has_pppd,
                        parse_args, write_line_options)
from harness import STAMPED, Desktop
from nginx import Nginx

BUILD_DIR = None
FAKEMODEM = None

PAGE = b"".join(b"<p>%04d keeps the line busy</p>\n" % i for i in range(6144 // 32))
PORT = 8080
INTERVAL = 10      # seconds in the traffic window
BYTE_CHECK = 4     # Kb expected within it
HANG_UP = 1        # minutes until the automatic disconnect
CONNECTED = "8192 Connected/Online"
GONE = "601 The connection is gone"
CONNECTED_OK = re.compile(r" - Connected: OK$")
# Waits: generous, for a loaded machine; each is a poll of a condition.
START_TIMEOUT = 20.0
FETCH_TIMEOUT = 30.0
HANG_UP_TIMEOUT = HANG_UP * 60 + 30.0

# Where the boxes sit in the main window's client area.
EDIT_INTERVAL = (428 + 15, 10 + 9)


def stamp_seconds(line):
    """The time of a timestamped log line (C locale: M/d/yy H:mm:ss), in seconds."""
    m = STAMPED.match(line)
    if not m:
        raise AssertionError(f"not a timestamped line: {line!r}")
    month, day, year, hour, minute, second = (int(g or 0) for g in m.groups()[:6])
    return calendar.timegm((2000 + year, month, day, hour, minute, second))


def text_of(line):
    m = STAMPED.match(line)
    return m.group(7) if m else line


def kb(total):
    """A byte total as the program prints it in Kb: two decimals, halves away from zero."""
    return str((Decimal(total) / 1024).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def line_bytes(line):
    """Bytes sent plus bytes received so far on side A of the line."""
    out = subprocess.run(["ip", "-n", line.ns_a, "-s", "-j", "link", "show", "dev", line.if_a],
                         capture_output=True, text=True, check=True).stdout
    stats = json.loads(out)[0]["stats64"]
    return stats["rx"]["bytes"] + stats["tx"]["bytes"]


def skip_reason():
    if os.geteuid() != 0:
        return "needs root: the fake modem makes network namespaces and TUN devices"
    if not os.path.exists("/dev/net/tun") or shutil.which("ip") is None:
        return "needs /dev/net/tun and ip (iproute2) for the fake modem"
    if not has_pppd():
        return "needs pppd (Debian's ppp, installed by scripts/setup): without it the " \
               "program does not watch the line"
    if not os.access("/usr/sbin/nginx", os.X_OK):
        return "needs nginx (installed by scripts/setup)"
    return None


class PidFile:
    """The pid file pppd would write for the link, in /run where the program looks
    for it. Never overwrites a file that is there already."""

    def __init__(self, interface, pid):
        self.path = os.path.join("/run", interface + ".pid")
        self.text = f"{pid}\n{interface}\n"

    def __enter__(self):
        fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        with os.fdopen(fd, "w") as f:
            f.write(self.text)
        return self

    def __exit__(self, *exc):
        try:
            with open(self.path, encoding="ascii") as f:
                ours = f.read() == self.text
        except FileNotFoundError:
            return False
        if ours:
            os.unlink(self.path)
        return False


def line_under_test(test, build_dir, fakemodem):
    """For a test's length: the build installed into a temporary prefix, a fake
    modem's line with its pid file, and nginx serving PAGE on its far side. Skips the
    test where that cannot be had. Returns (installed binary, line, nginx)."""
    reason = skip_reason()
    if reason:
        test.skipTest(reason)
    prefix = test.enterContext(tempfile.TemporaryDirectory(prefix="tevrin-install-"))
    install = subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True)
    test.assertEqual(install.returncode, 0, install.stderr)

    sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "fixtures", "fakemodem"))
    from line import Line
    line = Line(fakemodem)
    # A name of its own, so no real pppd's pid file can match it.
    line.if_a = f"tevrin{os.getpid() % 10**7}"
    test.enterContext(line)
    test.enterContext(PidFile(line.if_a, line.pid))
    web = test.enterContext(Nginx({"page.html": PAGE}, address=line.addr_b, port=PORT,
                                  netns=line.ns_b))
    return os.path.join(prefix, "bin", "tevrin"), line, web


class KeepAliveLineTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.binary, self.line, self.web = line_under_test(self, BUILD_DIR, FAKEMODEM)
        self.url = self.web.url("/page.html")
        self.desk = self.enterContext(Desktop(tray=True, accessibility=True))

    # ----- helpers -----

    def write_hive(self):
        hive = self.desk.profile.hive
        self.assertFalse(os.path.exists(hive), "a fresh profile already has settings")
        write_line_options(hive, self.url, BYTE_CHECK, INTERVAL, HANG_UP)

    def label(self, app, prefix):
        name = self.desk.accessible_name(app.pid, "label", re.compile("^" + re.escape(prefix)))
        return name and name[len(prefix):]

    def screenshot(self, win, name):
        if os.environ.get("TEVRIN_SCREENSHOTS") != "1":
            return
        target = os.path.join(SOURCE_DIR, "docs", "screenshots", f"keepalive-{name}.png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shot = self.desk.screenshot(win, os.path.join(self.desk.root_dir, "shot.png"), frame=True)
        shutil.copyfile(shot, target)

    def fetch_lines(self, app, connected_at):
        return [text_of(line) for line in app.log_lines()[connected_at:connected_at + 3]]

    # ----- the test -----

    def test_keep_alive_on_a_line(self):
        desk, line = self.desk, self.line
        self.write_hive()
        quiet = line_bytes(line)
        app = desk.launch(["ip", "netns", "exec", line.ns_a, self.binary])
        win = desk.wait_for_window(LINE_TITLE, pid=app.pid, timeout=START_TIMEOUT)
        app.wait_for_log(BANNER)
        app.wait_for_log(re.compile(r"^pppd \S+ \(Linux "))

        # The line is up when the program starts: the first tick says so and takes
        # the baseline; the next ones count the session in the title.
        app.wait_for_log(CONNECTED, START_TIMEOUT)
        desk.wait_until(lambda: re.fullmatch(r"Tevrin - 00:00:0[1-9]", desk.title(win) or ""),
                        "the title to count the session")

        # Little traffic so far, so the first measured second fetches the page.
        first, _ = app.wait_for_log_at(CONNECTED_OK, FETCH_TIMEOUT)
        app.wait_for_log(re.compile(r" - Disconnected: "), FETCH_TIMEOUT, first)
        self.assertEqual(self.fetch_lines(app, first),
                         ["Connected: OK", f"Received: {len(PAGE)} bytes", "Disconnected: OK"],
                         app.stderr())
        # It went over the line: nginx saw it come from side A.
        requests = self.web.access_log()
        self.assertEqual(len(requests), 1, requests)
        self.assertRegex(requests[0], rf'^{re.escape(line.addr_a)} .*"GET /page\.html HTTP/1\.0" 200 ')

        # The fetch's bytes are in the window now: the figures show what the line
        # carried, above the expected amount.
        seen = {}

        def figures_follow_the_line():
            seen["line"] = total = line_bytes(line) - quiet
            seen["shown"] = (self.label(app, "Current data "),
                             self.label(app, "Current bandwidth average "))
            return seen["shown"] == (f"{kb(total)} Kb", f"{kb(Decimal(total) / INTERVAL)} Kb/s")
        try:
            desk.wait_until(figures_follow_the_line, "the figures to show the line's traffic")
        except TimeoutError:
            self.fail(f"the line carried {seen['line']} bytes; the figures read {seen['shown']}")
        self.assertGreater(seen["line"], BYTE_CHECK * 1024)
        self.screenshot(win, "fetched")

        # No fetch while those bytes are inside the window; one once they slid out.
        second, _ = app.wait_for_log_at(CONNECTED_OK, INTERVAL + FETCH_TIMEOUT, first + 1)
        lines = app.log_lines()
        gap = stamp_seconds(lines[second]) - stamp_seconds(lines[first])
        self.assertGreaterEqual(gap, INTERVAL, lines)
        self.assertLessEqual(gap, INTERVAL + 6, lines)
        self.assertIsNone(line.wait_fakemodem(0), "the line was hung up too early")
        app.wait_for_log(re.compile(r" - Disconnected: "), FETCH_TIMEOUT, second)
        self.assertEqual(self.fetch_lines(app, second),
                         ["Connected: OK", f"Received: {len(PAGE)} bytes", "Disconnected: OK"])
        self.screenshot(win, "window-slid")

        # The automatic disconnect hangs up at the minute: the fake modem is told to
        # end, the link goes, and the next tick logs it.
        self.assertEqual(line.wait_fakemodem(HANG_UP_TIMEOUT), 0, "the fake modem was not "
                         f"ended by a hang-up; log:\n{app.stderr()}")
        app.wait_for_log(GONE, START_TIMEOUT, second)
        desk.sync(win)
        # The title shows the second of the hang-up: the minute itself, or the
        # second after it when the timer fired a little early at the minute and
        # so no tick saw it (the first tick past it hangs up then).
        self.assertIn(desk.title(win), (f"Tevrin - 00:{HANG_UP:02d}:00",
                                        f"Tevrin - 00:{HANG_UP:02d}:01"))
        lines = app.log_lines()
        self.assertEqual(lines[-1], GONE, lines)
        self.assertEqual(lines.count(CONNECTED), 1, lines)
        fetches = [i for i, text in enumerate(lines) if CONNECTED_OK.search(text)]
        gaps = [stamp_seconds(lines[b]) - stamp_seconds(lines[a])
                for a, b in zip(fetches, fetches[1:])]
        self.assertTrue(all(g >= INTERVAL for g in gaps), lines)
        self.screenshot(win, "hung-up")

        # A setting changed by hand, then "Exit..." from the tray menu saves them all.
        desk.click(win, *EDIT_INTERVAL)
        desk.key("ctrl+a")
        desk.type_text("12")
        desk.wait_until(lambda: desk.accessible_name(app.pid, "panel", " Last 12 seconds "),
                        "the window length to follow the box")
        desk.click(desk.wait_for_tray_icon(pid=app.pid), button=3)
        # Once the program answers, it has opened its menu and grabbed the keyboard.
        desk.sync(win)
        # From the top of the menu, Up goes round to its last item.
        desk.key("Up", "Return")
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())
        with open(desk.profile.hive, encoding="utf-8") as f:
            hive = f.read()
        for pattern in [rf'"Web"="{re.escape(self.url)}"', rf'"ByteCheck"="{BYTE_CHECK}"',
                        r'"Interval"="12"', rf'"Disconnect"="{HANG_UP}"',
                        r'"Tevrin"=dword:00000001', r'"HangUp"=dword:00000001',
                        r'"StartMinimized"=dword:00000000', r'"MainTop"=dword:',
                        r'"MainLeft"=dword:']:
            self.assertRegex(hive, pattern)

        # The next start finds them.
        again = desk.launch([self.binary])
        win = desk.wait_for_window(TITLE, pid=again.pid, timeout=START_TIMEOUT)
        again.wait_for_log(BANNER)
        desk.sync(win)
        expected = {("text", "Webpage"): self.url, ("text", "Expect data"): str(BYTE_CHECK),
                    ("text", "Kb within last"): "12",
                    ("text", "Auto disconnect modem after"): str(HANG_UP)}

        def boxes():
            tree = desk.accessible_tree(again.pid)
            return {(n["role"], n["name"]): n["text"] for n in tree
                    if (n["role"], n["name"]) in expected}
        desk.wait_until(lambda: boxes(), "the new start to publish its window")
        self.assertEqual(boxes(), expected)
        tree = desk.accessible_tree(again.pid, text_limit=0)
        names = {(n["role"], n["name"]) for n in tree}
        self.assertLessEqual({("panel", " Last 12 seconds "), ("push button", "Disable")}, names)
        box = [n for n in tree if n["role"] == "check box"]
        self.assertEqual([(n["name"], "checked" in n["states"]) for n in box],
                         [("Auto disconnect modem after", True)])
        again.send_signal(signal.SIGTERM)
        self.assertEqual(again.wait(), 0, again.stderr())


if __name__ == "__main__":
    args, argv = parse_args("--build-dir", "--fakemodem")
    BUILD_DIR = os.path.abspath(args.build_dir)
    FAKEMODEM = os.path.abspath(args.fakemodem)
    unittest.main(argv=argv, verbosity=2)
