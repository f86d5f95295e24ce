#!/usr/bin/python3
"""Wake-ups of tevrin on a live line, beside the floor (a bare tray program).

On a private Xvfb + openbox + trayer desktop, with a fake modem's PPP link up,
it runs side by side for the same stretch of time:
  - minimal_tray, the floor;
  - minimal_tray --clock-title, the floor for a shown window whose title
    changes once a second, as tevrin's clock in the title does;
  - tevrin with its window shown (and focused, as the window manager leaves it);
  - tevrin shown once and then closed into the tray;
  - tevrin started in the tray ("Start Minimized").
Each tevrin watches the line with keep-alive on and an expected amount of 0 Kb,
so every tick runs its whole course (clock in the title, figures) and none
fetches. For each program it counts
  - wake-ups per thread: voluntary + involuntary context switches
    (/proc/PID/task/TID/status) over the stretch;
  - what reaches the X server: the requests the program sends and the events
    the server delivers to it, through the RECORD extension.

    /usr/bin/python3 bench/tick/wakeups.py --tevrin build-rel/src/shell/qt/tevrin \
        --floor build-rel/bench/startup/minimal_tray \
        --fakemodem build-rel/tests/fixtures/fakemodem/fakemodem [--seconds 120]

Needs root (the line's namespaces). It prints what it measured; it does not judge.
"""

import argparse
import collections
import os
import re
import shutil
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "fixtures", "fakemodem"))
from harness import Desktop, write_reg  # noqa: E402
from line import Line  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import record  # noqa: E402

OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
CONNECTED = "8192 Connected/Online"
TIMEOUT = 20.0

REQUESTS = {2: "ChangeWindowAttributes", 3: "GetWindowAttributes", 8: "MapWindow",
            10: "UnmapWindow", 12: "ConfigureWindow", 15: "QueryTree", 16: "InternAtom",
            18: "ChangeProperty", 19: "DeleteProperty", 20: "GetProperty", 25: "SendEvent",
            38: "QueryPointer", 40: "TranslateCoordinates", 42: "SetInputFocus",
            43: "GetInputFocus", 53: "CreatePixmap", 54: "FreePixmap", 55: "CreateGC",
            56: "ChangeGC", 59: "SetClipRectangles", 60: "FreeGC", 61: "ClearArea",
            62: "CopyArea", 70: "PolyFillRectangle", 72: "PutImage", 98: "QueryExtension",
            127: "NoOperation"}
EVENTS = {2: "KeyPress", 3: "KeyRelease", 4: "ButtonPress", 5: "ButtonRelease",
          6: "MotionNotify", 7: "EnterNotify", 8: "LeaveNotify", 9: "FocusIn", 10: "FocusOut",
          12: "Expose", 13: "GraphicsExpose", 14: "NoExpose", 15: "VisibilityNotify",
          18: "UnmapNotify", 19: "MapNotify", 21: "ReparentNotify", 22: "ConfigureNotify",
          28: "PropertyNotify", 33: "ClientMessage", 35: "GenericEvent"}


def hive(start_minimized):
    return {OPTION: {"Web": "http://10.64.0.2/", "ByteCheck": "0", "Interval": "10",
                     "Tevrin": 1, "StartMinimized": 1 if start_minimized else 0}}


def switches(pid):
    """{tid: (thread name, voluntary + involuntary context switches)} of a process."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                text = f.read()
        except OSError:  # the thread ended meanwhile
            continue
        count = sum(int(n) for n in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                text, re.M))
        found[int(tid)] = (name, count)
    return found


def wakeups_by_thread(before, after):
    """{thread name: wake-ups} between two samples; a thread born meanwhile counts whole."""
    out = collections.Counter()
    for tid, (name, count) in after.items():
        out[name] += count - before.get(tid, (name, 0))[1]
    return out


class Recorder:
    """Counts the requests one X client sends and the events delivered to it, by
    kind, through RECORD, from a connection of its own on a thread of its own."""

    def __init__(self, display, client_xid):
        self.ctl = xdisplay.Display(display)
        self.data = xdisplay.Display(display)
        self.requests = collections.Counter()
        self.events = collections.Counter()
        self.ext_names = {}
        self.atoms = {}
        for name in self.ctl.list_extensions():
            info = self.ctl.query_extension(name)
            if info:
                self.ext_names[info.major_opcode] = name
        self.ctx = self.ctl.record_create_context(0, [client_xid], [{
            "core_requests": (1, 127), "core_replies": (0, 0),
            "ext_requests": (128, 255, 0, 65535), "ext_replies": (0, 0, 0, 0),
            "delivered_events": (2, 127), "device_events": (0, 0), "errors": (0, 0),
            "client_started": False, "client_died": False}])
        self.ctl.sync()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        self.data.record_enable_context(self.ctx, self._take)

    def _take(self, reply):
        data = reply.data
        if reply.category == record.FromClient:
            at = 0
            while at + 4 <= len(data):
                major, minor = data[at], data[at + 1]
                length = int.from_bytes(data[at + 2:at + 4], "little") * 4
                if length == 0 and at + 8 <= len(data):  # a big request
                    length = int.from_bytes(data[at + 4:at + 8], "little") * 4
                name = (REQUESTS.get(major, f"request {major}") if major < 128 else
                        f"{self.ext_names.get(major, major)}:{minor}")
                if major in (18, 19) and at + 12 <= len(data):
                    name += " " + self._atom(data[at + 8:at + 12])
                self.requests[name] += 1
                at += max(length, 4)
        elif reply.category == record.FromServer:
            at = 0
            while at + 32 <= len(data):
                kind = data[at] & 0x7F
                size = 32
                if kind == 35:
                    size += int.from_bytes(data[at + 4:at + 8], "little") * 4
                name = EVENTS.get(kind, f"event {kind}")
                if kind == 28:
                    name += " " + self._atom(data[at + 8:at + 12])
                self.events[name] += 1
                at += size

    def _atom(self, raw):
        atom = int.from_bytes(raw, "little")
        if atom not in self.atoms:
            self.atoms[atom] = self.ctl.get_atom_name(atom)
        return self.atoms[atom]

    def stop(self):
        self.ctl.record_disable_context(self.ctx)
        self.ctl.sync()
        self.thread.join(5.0)
        self.ctl.record_free_context(self.ctx)
        self.ctl.close()


def summary(counter, seconds, limit=4):
    total = sum(counter.values())
    parts = ", ".join(f"{name} {n / seconds:.2f}" for name, n in counter.most_common(limit))
    return f"{total / seconds:5.2f}" + (f" ({parts})" if parts else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tevrin", required=True)
    parser.add_argument("--floor", required=True, help="the minimal_tray program")
    parser.add_argument("--fakemodem", required=True)
    parser.add_argument("--seconds", type=float, default=120.0)
    parser.add_argument("--settle", type=float, default=3.0,
                        help="seconds between start-up and the count")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: the fake modem makes network namespaces and TUN devices")
    if not any(shutil.which("pppd", path=p) for p in ("/usr/sbin", "/sbin")):
        sys.exit("needs pppd: without it tevrin does not watch the line")
    tevrin, floor = os.path.abspath(args.tevrin), os.path.abspath(args.floor)

    with Line(os.path.abspath(args.fakemodem)) as line, Desktop(tray=True) as desk:
        in_line = ["ip", "netns", "exec", line.ns_a, tevrin]

        def start_tevrin(name, start_minimized):
            profile = desk.new_profile(name)
            write_reg(profile.hive, hive(start_minimized))
            app = desk.launch(in_line, profile=profile)
            icon = desk.wait_for_tray_icon(pid=app.pid, timeout=TIMEOUT)
            win = None if start_minimized else desk.wait_until(lambda: main_window(app.pid),
                                                               "the main window", TIMEOUT)
            app.wait_for_log(CONNECTED, TIMEOUT)
            return app, icon, win

        def main_window(pid):
            # Its title may already count the session.
            for found in desk.search("--onlyvisible", "--name", "^Tevrin"):
                if desk.wm_state(found) is not None and desk.pid_of(found) == pid:
                    return found
            return None

        programs = []
        app = desk.launch([floor])
        programs.append(("minimal_tray (floor)", app,
                         desk.wait_for_tray_icon("minimal_tray", app.pid, TIMEOUT)))
        app = desk.launch([floor, "--clock-title"])
        programs.append(("minimal_tray --clock-title", app,
                         desk.wait_for_tray_icon("minimal_tray", app.pid, TIMEOUT)))
        app, icon, _ = start_tevrin("tray", True)
        programs.append(("tevrin, started in the tray", app, icon))
        app, icon, win = start_tevrin("closed", False)
        desk.close_window(win)
        desk.wait_until(lambda: desk.map_state(win) == "IsUnMapped", "the window to hide")
        programs.append(("tevrin, closed into the tray", app, icon))
        # Last, so that it keeps the focus the window manager gives it.
        app, icon, win = start_tevrin("shown", False)
        desk.wait_until(lambda: re.fullmatch(r"Tevrin - 00:00:\d\d", desk.title(win) or ""),
                        "the shown window's title to count the session")
        programs.append(("tevrin, window shown", app, icon))
        time.sleep(args.settle)

        recorders = [Recorder(desk.display, icon) for _, _, icon in programs]
        start = time.monotonic()
        before = [switches(app.pid) for _, app, _ in programs]
        time.sleep(args.seconds)
        after = [switches(app.pid) for _, app, _ in programs]
        seconds = time.monotonic() - start
        for rec in recorders:
            rec.stop()
        titles = {"shown": desk.title(win)}

    print(f"wake-ups per second over {seconds:.0f} s, line up (context switches per thread)")
    rates = {}
    for (name, _, _), b, a in zip(programs, before, after):
        threads = wakeups_by_thread(b, a)
        rates[name] = sum(threads.values()) / seconds
        print(f"  {name:30s} {summary(threads, seconds)}")
    print("X traffic per second: requests sent / events delivered (RECORD)")
    for (name, _, _), rec in zip(programs, recorders):
        print(f"  {name:30s} requests {summary(rec.requests, seconds)}")
        print(f"  {'':30s} events   {summary(rec.events, seconds)}")
    print(f"  (the shown window's title at the end: {titles['shown']!r})")
    # The shown window beside the floor whose title changes as often, the rest
    # beside the bare floor.
    for name in list(rates)[2:]:
        floor_name = "minimal_tray --clock-title" if "shown" in name else "minimal_tray (floor)"
        base = rates[floor_name]
        ratio = f"{rates[name] / base:.1f}x" if base > 0 else "(the floor is 0)"
        print(f"  {name}: {rates[name]:.2f} wake-ups/s, {ratio} {floor_name} ({base:.2f}/s), "
              f"{rates[name] - base:+.2f}/s over it")


if __name__ == "__main__":
    main()
