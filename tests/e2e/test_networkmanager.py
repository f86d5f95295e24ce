#!/usr/bin/python3
"""Links owned by a real NetworkManager: the program, run in NetworkManager's own
network namespace (with its private system bus), watches a link there and its
automatic disconnect ends it after a minute, the way its owner wants.

    /usr/bin/python3 test_networkmanager.py --binary build/src/shell/qt/tevrin

Three lines at once, each with a NetworkManager of its own:
- owned: a connection NetworkManager made and activated, whose TUN device a
  stand-in for pppd has re-typed to PPP: the hang-up is DeactivateConnection,
  and the stand-in, though its pid file is where the program looks, is not
  signalled;
- external: a link the stand-in made itself, which NetworkManager lists as
  "connected (externally)": the stand-in is ended through its pid file;
- stopped: as owned, but NetworkManager is stopped during the session: the
  program carries on, and hangs up through the pid file.

Needs root, NetworkManager (scripts/setup --tests) and pppd; skips otherwise.
Takes a little over a minute.
"""

import json
import os
import re
import signal
import subprocess
import sys
import unittest
from decimal import ROUND_HALF_UP, Decimal

from e2e_common import (BANNER, LINE_TITLE, SOURCE_DIR, binary_and_argv, crash_lines, has_pppd,
                        write_line_options)
from harness import Desktop
import netman

BINARY = None
STANDIN = os.path.join(SOURCE_DIR, "tests", "fixtures", "fakemodem", "tun_pppd.py")

CONNECTED = "8192 Connected/Online"
GONE = "601 The connection is gone"
DOWN = "8193 Disconnected/Offline"
BANNER_LINE = re.compile(r"^pppd \S+, NetworkManager \d\S* \(Linux ")
INTERVAL = 120  # the window holds the whole session, so it shows every byte of it
START_TIMEOUT = 20.0
HANG_UP_TIMEOUT = 60 + 30.0


def kb(total):
    return str((Decimal(total) / 1024).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def skip_reason():
    reason = netman.available()
    if reason:
        return reason
    if not has_pppd():
        return "needs pppd (Debian's ppp, installed by scripts/setup)"
    return None


class Line:
    """One case: a NetworkManager, a link in its namespace, the stand-in that holds
    the link, a pid file for it in /run, and the program watching it."""

    def __init__(self, test, tag, subnet):
        self.test = test
        self.tag = tag
        self.ifname = f"tvn{tag}{os.getpid() % 100000}"
        self.addr, self.peer = f"10.{subnet}.0.1", f"10.{subnet}.0.2"
        self.nm = test.enterContext(netman.NetworkManagerNs(tag))
        self.pidfile = os.path.join("/run", self.ifname + ".pid")
        if os.path.exists(self.pidfile):
            test.skipTest(f"{self.pidfile} exists already")
        self.standin = None
        self.app = None

    def nm_connection(self):
        """NetworkManager makes the link and activates it; the stand-in takes it over."""
        self.nm.nmcli("connection", "add", "type", "tun", "ifname", self.ifname,
                      "con-name", self.ifname, "mode", "tun", "connection.autoconnect", "no",
                      "ipv4.method", "manual", "ipv4.addresses", self.addr + "/30",
                      "ipv6.method", "disabled")
        self.nm.nmcli("connection", "up", self.ifname)
        self.start_standin()

    def start_standin(self, *extra):
        self.standin = subprocess.Popen(
            ["ip", "netns", "exec", self.nm.ns, "/usr/bin/python3", STANDIN,
             "--ifname", self.ifname, "--pidfile", self.pidfile, *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.test.addCleanup(self.end_standin)
        self.test.assertEqual(self.standin.stdout.readline(), "ready\n")

    def end_standin(self):
        if self.standin.poll() is None:
            self.standin.send_signal(signal.SIGTERM)
            self.standin.wait(10)
        self.standin.stdout.close()

    def active_names(self):
        return [row[0] for row in self.nm.active("NAME")]

    def link_bytes(self):
        out = subprocess.run(["ip", "-n", self.nm.ns, "-s", "-j", "link", "show", "dev",
                              self.ifname], capture_output=True, text=True, check=True).stdout
        stats = json.loads(out)[0]["stats64"]
        return stats["rx"]["bytes"] + stats["tx"]["bytes"]

    def send(self, count, size):
        """Datagrams out through the link (the stand-in reads and drops them)."""
        code = ("import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                f"for _ in range({count}): s.sendto(b'x' * {size}, ('{self.peer}', 9))")
        subprocess.run(["ip", "netns", "exec", self.nm.ns, "/usr/bin/python3", "-c", code],
                       check=True)

    def launch(self, desk):
        profile = desk.new_profile("profile-" + self.tag)
        write_line_options(profile.hive, "http://127.0.0.1:9/", 0, INTERVAL, 1)
        self.app = desk.launch(["ip", "netns", "exec", self.nm.ns, BINARY], profile=profile,
                               extra_env={"DBUS_SYSTEM_BUS_ADDRESS": self.nm.address})
        return self.app


class NetworkManagerLinksTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        reason = skip_reason()
        if reason:
            self.skipTest(reason)
        self.desk = self.enterContext(Desktop(tray=True, accessibility=True))

    def label(self, app, prefix):
        name = self.desk.accessible_name(app.pid, "label", re.compile("^" + re.escape(prefix)))
        return name and name[len(prefix):]

    def test_the_owner_ends_its_links(self):
        desk = self.desk
        owned = Line(self, "o", 77)
        external = Line(self, "e", 78)
        stopped = Line(self, "s", 79)
        owned.nm_connection()
        stopped.nm_connection()
        external.start_standin("--create", external.addr, external.peer)
        desk.wait_until(lambda: external.nm.device_state(external.ifname) ==
                        ["connected (externally)", external.ifname],
                        "NetworkManager to list the stand-in's own link as external")
        self.assertEqual(owned.nm.device_state(owned.ifname), ["connected", owned.ifname])

        lines = (owned, external, stopped)
        windows = {}
        for line in lines:
            line.launch(desk)
            try:
                windows[line.tag] = desk.wait_for_window(LINE_TITLE, pid=line.app.pid,
                                                         timeout=START_TIMEOUT)
            except TimeoutError:
                self.fail(f"no window of the {line.tag} line's program:\n{line.app.stderr()}")
        for line in lines:
            win = windows[line.tag]
            line.app.wait_for_log(BANNER)
            line.app.wait_for_log(BANNER_LINE)
            line.app.wait_for_log(CONNECTED, START_TIMEOUT)
            desk.wait_until(lambda: re.fullmatch(r"Tevrin - 00:00:\d\d", desk.title(win) or ""),
                            "the title to count the session")

        # A NetworkManager that goes away changes nothing the tick sees.
        stopped.nm.stop_daemon()

        # The counters: the window holds the whole session, so it shows every byte
        # that crossed the link since the first tick (nothing before ours).
        quiet = owned.link_bytes()
        owned.send(20, 500)
        seen = {}

        def figures_follow_the_link():
            seen["link"] = total = owned.link_bytes() - quiet
            seen["shown"] = self.label(owned.app, "Current data ")
            return total > 0 and seen["shown"] == f"{kb(total)} Kb"
        try:
            desk.wait_until(figures_follow_the_link, "the figures to show the link's traffic")
        except TimeoutError:
            self.fail(f"the link carried {seen['link']} bytes; the figure reads {seen['shown']}")
        self.assertEqual(seen["link"], 20 * (20 + 8 + 500))

        # At the minute: NetworkManager deactivates its connection, which takes
        # its link away under the stand-in (exit 3: never signalled).
        self.assertEqual(owned.standin.wait(HANG_UP_TIMEOUT), 3,
                         "the stand-in was signalled, or the link stayed:\n" + owned.app.stderr())
        owned.app.wait_for_log(GONE, START_TIMEOUT)
        self.assertNotIn(owned.ifname, owned.active_names())
        # The others were ended through their pid files (exit 0 on SIGTERM). The
        # stand-in's own link goes with it; the one NetworkManager made stays,
        # without carrier, as no NetworkManager is there to delete it.
        ends = {owned: GONE, external: GONE, stopped: DOWN}
        for line in (external, stopped):
            self.assertEqual(line.standin.wait(START_TIMEOUT), 0, line.app.stderr())
            line.app.wait_for_log(ends[line], START_TIMEOUT)
        for line in lines:
            log = line.app.log_lines()
            self.assertEqual(log[log.index(CONNECTED):], [CONNECTED, ends[line]], log)
            line.app.send_signal(signal.SIGTERM)
            self.assertEqual(line.app.wait(), 0, line.app.stderr())
            self.assertEqual(crash_lines(line.app.stderr()), [], line.app.stderr())


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
