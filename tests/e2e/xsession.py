"""The X session of a desktop: a private Xvfb, openbox on it, a session bus when
asked for, the programs started on it, and the Xlib connection that orders a
test's requests after the program's own work."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent

from programs import TIMEOUT, App, HarnessError, Profile, _stop, wait_until


class XSession:
    """Xvfb + openbox in a fresh temporary folder. A desktop built on it starts its
    own hosts (a tray, a panel) in _start_hosts and ends them in _stop_hosts, once
    its programs are gone and before the window manager goes."""

    # A session bus that starts no service on request (its config names no folder
    # of service files), as a desktop without the services installed.
    BARE_BUS_CONFIG = """<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

    def __init__(self, screen="1024x768x24", accessibility=False, bus=False, bus_services=True):
        self.screen = screen
        self.want_accessibility = accessibility
        self.want_bus = bus or accessibility
        # False: the session bus starts nothing on request (no accessibility then).
        self.bus_services = bus_services
        self.bus = None
        self.bus_address = None
        self.root_dir = None
        self.profile = None
        self.display = None
        self.xvfb = self.openbox = None
        self._spawned_logs = {}
        self.apps = []
        self._x = None
        self._ping_serial = 0
        self._pongs = set()
        self._managed_maps = []
        self._logs = 0
        self._helpers = []

    # ----- life cycle -----

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        self.root_dir = tempfile.mkdtemp(prefix="tevrin-e2e-")
        self.profile = Profile(os.path.join(self.root_dir, "user"))
        self._start_xvfb()
        if self.want_bus:
            self._start_bus()
        self._start_openbox()
        self.x()
        self._start_hosts()

    def close(self):
        """Ends everything this desktop started, newest first, and reaps it. Never raises."""
        for app in reversed(self.apps):
            _stop(app.proc)
        self.apps.clear()
        for helper in self._helpers:
            _stop(helper)
        self._helpers.clear()
        if self._x is not None:
            try:
                self._x.close()
            except Exception:
                pass
            self._x = None
        self._stop_hosts()
        if self.openbox is not None:
            _stop(self.openbox)
            self.openbox = None
        self._stop_bus()
        if self.xvfb is not None:
            _stop(self.xvfb)
            self.xvfb = None
        if self.root_dir and not os.environ.get("TEVRIN_E2E_KEEP"):
            shutil.rmtree(self.root_dir, ignore_errors=True)

    def _start_hosts(self):
        pass

    def _stop_hosts(self):
        pass

    def _log_file(self, name):
        self._logs += 1
        return open(os.path.join(self.root_dir, f"{self._logs:02d}-{name}.log"), "wb")

    def _spawn(self, argv, name, **kwargs):
        with self._log_file(name) as log:
            self._spawned_logs[name] = log.name
            return subprocess.Popen(argv, env=self.base_env(), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, cwd=self.root_dir, **kwargs)

    def _start_xvfb(self):
        rfd, wfd = os.pipe()
        try:
            with self._log_file("xvfb") as log:
                # -noreset: without it the server resets when its last client
                # leaves, and a short-lived probe (xprop) that is the only client
                # before the window manager connects would take the display away
                # from under openbox.
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-noreset", "-displayfd", str(wfd), "-screen", "0", self.screen,
                     "-nolisten", "tcp"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(wfd,),
                    cwd=self.root_dir)
            os.close(wfd)
            wfd = -1
            # Xvfb writes the display number once it accepts clients.
            text = b""
            deadline = time.monotonic() + TIMEOUT
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([rfd], [], [], left)[0]:
                    raise HarnessError("Xvfb did not report its display")
                chunk = os.read(rfd, 64)
                if not chunk:
                    raise HarnessError(f"Xvfb ended ({self.xvfb.wait()}) without a display")
                text += chunk
            self.display = ":" + text.decode().strip()
        finally:
            os.close(rfd)
            if wfd >= 0:
                os.close(wfd)

    def _start_openbox(self):
        self.openbox = self._spawn(["openbox", "--sm-disable"], "openbox")
        wait_until(lambda: self._check_wm(), "openbox to manage the screen")

    def _check_wm(self):
        if self.openbox.poll() is not None:
            with open(self._spawned_logs["openbox"], "rb") as log:
                said = log.read()[-2000:].decode(errors="replace").strip()
            raise HarnessError(f"openbox ended ({self.openbox.returncode}): {said}")
        out = self.xtool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id #" in out

    # ----- the session bus and the accessibility bus -----

    def _start_bus(self):
        """A session bus of this desktop's own, and the accessibility bus that
        at-spi-bus-launcher starts on request. The bus and what it starts run in a
        process group of their own, so that close() finds them all."""
        address = "unix:path=" + os.path.join(self.root_dir, "session-bus")
        config = ["--session"]
        if not self.bus_services:
            path = os.path.join(self.root_dir, "session-bus.conf")
            with open(path, "w", encoding="utf-8") as f:
                f.write(self.BARE_BUS_CONFIG)
            config = ["--config-file=" + path]
        with self._log_file("dbus") as log:
            self.bus = subprocess.Popen(
                ["dbus-daemon", *config, "--nofork", "--nopidfile", "--address=" + address,
                 "--print-address=1"],
                env=self.base_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=log, cwd=self.root_dir, start_new_session=True)
        # It prints its address once it accepts connections.
        ready = select.select([self.bus.stdout], [], [], TIMEOUT)[0]
        line = self.bus.stdout.readline().decode().strip() if ready else ""
        self.bus.stdout.close()
        if not line.startswith("unix:"):
            raise HarnessError(f"dbus-daemon did not start ({self.bus.poll()})")
        self.bus_address = address
        if not self.want_accessibility:
            return
        # Programs find the accessibility bus only if it is there when they start.
        self.xtool("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                   "/org/a11y/bus", "org.a11y.Bus.GetAddress")

    def _stop_bus(self):
        """Ends what the bus started (the launcher, the accessibility bus, the registry
        daemon), each while its parent is there to reap it, then the bus itself."""
        if self.bus is None:
            return
        group = self.bus.pid
        deadline = time.monotonic() + 10.0
        while True:
            helpers = {pid: ppid for pid, ppid in _group_members(group).items() if pid != group}
            # A zombie whose parent never reaps it goes with the bus at the latest.
            if not helpers or time.monotonic() > deadline + 5.0:
                break
            # Those that started nothing still there: their parent reaps them.
            leaves = [pid for pid in helpers if pid not in helpers.values()]
            sig = signal.SIGTERM if time.monotonic() < deadline else signal.SIGKILL
            for pid in leaves:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            try:
                wait_until(lambda: not set(leaves) & set(_group_members(group)),
                           "the bus's helpers to end", 2.0)
            except TimeoutError:
                pass
        _stop(self.bus)
        self.bus = None
        self.bus_address = None

    def leave_display(self):
        """Ends the window manager and closes this desktop's own connection, so that
        the X server is left with no client (the programs and hosts are the caller's)."""
        if self._x is not None:
            self._x.close()
            self._x = None
        if self.openbox is not None:
            _stop(self.openbox)
            self.openbox = None

    def kill_display(self):
        """Takes the X server down at once, as a log-out that ends the session does."""
        self._x = None  # its connection breaks with the server
        self.xvfb.kill()
        self.xvfb.wait()

    # ----- programs -----

    def base_env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "USER": os.environ.get("USER", "tester"),
            "LOGNAME": os.environ.get("LOGNAME", "tester"),
            "DISPLAY": self.display or "",
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
            "TZ": "UTC",
            # No session bus unless asked for: the tray goes through XEmbed, and
            # nothing is autolaunched.
            "DBUS_SESSION_BUS_ADDRESS": (self.bus_address or
                                         "unix:path=" + os.path.join(self.root_dir, "no-bus")),
        }
        env.update(self.profile.env())
        return env

    def launch(self, argv, extra_env=None, profile=None):
        """Starts a program under test on this desktop with the user's folders of profile."""
        env = self.base_env()
        env["QT_QPA_PLATFORM"] = "xcb"
        if self.want_accessibility:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update((profile or self.profile).env())
        env.update(extra_env or {})
        name = os.path.basename(argv[0])
        path = os.path.join(self.root_dir, f"{name}-{len(self.apps) + 1}.stderr")
        app = App(argv, env, path, self.root_dir)
        self.apps.append(app)
        return app

    def new_profile(self, name):
        return Profile(os.path.join(self.root_dir, name))

    # ----- command-line X tools -----

    def xtool(self, *argv, check=True):
        res = subprocess.run(argv, env=self.base_env(), stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=TIMEOUT)
        if check and res.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({res.returncode}): {res.stderr.strip()}")
        return res.stdout

    def wait_until(self, predicate, what, timeout=TIMEOUT):
        return wait_until(predicate, what, timeout)

    # ----- Xlib: ordering and events the tools cannot give -----

    def x(self):
        """This desktop's own Xlib connection; it watches the root window from the start."""
        if self._x is None:
            self._x = xdisplay.Display(self.display)
            # StructureNotify: Qt sends its _NET_WM_PING replies to the root with it.
            # SubstructureNotify: MapNotify of every top-level window and frame.
            self._x.screen().root.change_attributes(
                event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
            self._x.sync()
        return self._x

    def _atom(self, name):
        return self.x().intern_atom(name)

    def _pump(self):
        """Reads every event the server has sent so far and keeps what the helpers need."""
        d = self.x()
        d.sync()
        root = d.screen().root.id
        protocols, ping = self._atom("WM_PROTOCOLS"), self._atom("_NET_WM_PING")
        while d.pending_events():
            ev = d.next_event()
            if ev.type == X.MapNotify and ev.event.id == root and not ev.override:
                self._managed_maps.append(ev.window.id)
            elif (ev.type == X.ClientMessage and ev.client_type == protocols
                  and ev.data[1][0] == ping):
                self._pongs.add(ev.data[1][1])

    def maps_mark(self):
        """A point in the stream of managed windows mapped on this desktop."""
        self._pump()
        return len(self._managed_maps)

    def managed_maps_since(self, mark):
        """Top-level windows (frames of managed windows) mapped since mark. Menus and
        tips are override-redirect and do not count; tray icons map inside the tray."""
        self._pump()
        return self._managed_maps[mark:]

    def request_close(self, win):
        """Sends win what the close box sends (WM_DELETE_WINDOW), straight from this
        connection, so that a following sync() is ordered after it."""
        target = self.x().create_resource_object("window", win)
        msg = xevent.ClientMessage(
            window=target, client_type=self._atom("WM_PROTOCOLS"),
            data=(32, [self._atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(msg, event_mask=0)
        self.x().flush()

    def sync(self, win, timeout=TIMEOUT):
        """Round trip through the program's event loop: sends _NET_WM_PING to win and waits
        for the reply. When it returns, the program has handled every X event this
        connection sent it before, and the server has run what it asked for meanwhile.
        Done twice, so that work the program deferred to the next loop pass is done too."""
        for _ in range(2):
            self._ping(win, timeout)

    def _ping(self, win, timeout):
        self._ping_serial += 1
        stamp = self._ping_serial
        target = self.x().create_resource_object("window", win)
        msg = xevent.ClientMessage(window=target, client_type=self._atom("WM_PROTOCOLS"),
                                   data=(32, [self._atom("_NET_WM_PING"), stamp, win, 0, 0]))
        target.send_event(msg, event_mask=0)
        self.x().flush()
        wait_until(lambda: self._pump() or stamp in self._pongs,
                   f"window {win:#x} to answer _NET_WM_PING", timeout, step=0.005)


def _group_members(group):
    """{pid: parent pid} of the processes in a process group, zombies included."""
    members = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        # After the name: state, ppid, pgrp.
        if len(fields) > 2 and int(fields[2]) == group:
            members[int(entry)] = int(fields[1])
    return members
