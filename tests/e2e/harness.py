"""A private X desktop for end-to-end tests of the real binary.

Each Desktop owns a fresh temporary folder holding HOME and the XDG folders,
an Xvfb server, the openbox window manager, optionally a trayer tray host, and
every program started on it. Leaving the ``with`` block (normally or through
an exception) terminates all of them and reaps them, then removes the folder.

Runs under Debian's /usr/bin/python3, which has python3-xlib.

    with Desktop(tray=True) as desk:
        app = desk.launch([binary])
        win = desk.wait_for_window("Tevrin", pid=app.pid)
        desk.close_window(win)
        desk.wait_until(lambda: desk.map_state(win) == "IsUnMapped", "window hidden")

With accessibility=True the desktop also has a session bus with the
accessibility bus on it, and programs launched on it publish their widgets
there, so a test reads what a screen reader reads:

    with Desktop(accessibility=True) as desk:
        app = desk.launch([binary])
        desk.accessible_text(app.pid, "label", re.compile("^Current data "))

Every wait is a bounded poll of a condition; nothing here sleeps a fixed time
to let something happen.
"""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent

POLL_STEP = 0.05
TIMEOUT = 15.0
LOG_PREFIX = "tevrin.log: "
# A timestamped log line: the date, the time (left out at midnight sharp), " - ".
STAMPED = re.compile(r"^(\d+)/(\d+)/(\d+)(?: (\d\d):(\d\d):(\d\d))? - (.*)$")


class HarnessError(Exception):
    pass


def wait_until(predicate, what, timeout=TIMEOUT, step=POLL_STEP):
    """Polls predicate until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"gave up after {timeout:g} s waiting for {what}")
        time.sleep(step)


def _stop(proc, grace=5.0):
    """Ends a child (SIGTERM, then SIGKILL) and reaps it. Returns its exit code."""
    if proc.poll() is None:
        try:
            proc.terminate()
            return proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
    return proc.wait()


REG_HEADER = "Windows Registry Editor Version 5.00"
_REG_NAME = r'"((?:[^"\\]|\\.)*)"'


def _reg_unquote(text):
    return re.sub(r"\\(.)", r"\1", text)


def _reg_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_reg(path):
    """The keys of a .reg file as {key path: {value name: value}}: strings as str, dwords
    as signed int, other types as their text. None when there is no such file."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    keys, key, pending = {}, None, ""
    for line in lines:
        line = pending + line.strip()
        pending = ""
        # Long hex values go on over several lines, each but the last ending in "\".
        if line.endswith("\\") and re.match(_REG_NAME + "=hex", line):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            key = keys.setdefault(line[1:-1], {})
            continue
        m = re.match(_REG_NAME + "=(.*)$", line)
        if not m or key is None:
            continue
        name, data = _reg_unquote(m.group(1)), m.group(2)
        if len(data) >= 2 and data.startswith('"') and data.endswith('"'):
            key[name] = _reg_unquote(data[1:-1])
        elif data.lower().startswith("dword:"):
            number = int(data[6:], 16)
            key[name] = number - (1 << 32) if number >= 1 << 31 else number
        else:
            key[name] = data
    return keys


def write_reg(path, keys):
    """Writes keys ({key path: {value name: str or int}}) as a .reg file the way
    registry exports write it; its folder is made, as the user's alone."""
    out = [REG_HEADER, ""]
    for key, values in keys.items():
        out.append(f"[{key}]")
        for name, value in values.items():
            data = (f"dword:{value & 0xFFFFFFFF:08x}" if isinstance(value, int)
                    else _reg_quote(value))
            out.append(f"{_reg_quote(name)}={data}")
        out.append("")
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


class Profile:
    """A user's folders: HOME, the XDG base folders and a 0700 runtime folder."""

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.state = os.path.join(self.home, ".local", "state")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(root, "runtime")
        for path in (self.config, self.data, self.state, self.cache):
            os.makedirs(path, mode=0o700, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    @property
    def hive(self):
        """Where the program keeps its settings."""
        return os.path.join(self.config, "tevrin", "registry.reg")

    def env(self):
        return {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_STATE_HOME": self.state,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
        }


class App:
    """A program started on the desktop, its stderr kept in a file."""

    def __init__(self, argv, env, stderr_path, cwd):
        self.argv = list(argv)
        self.stderr_path = stderr_path
        with open(stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=err)
        self.started = time.monotonic()

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=TIMEOUT):
        """Waits for the exit and returns the exit code (negative: killed by that signal)."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.argv[0]} still running after {timeout:g} s") from None

    def send_signal(self, signum):
        self.proc.send_signal(signum)

    def stop(self):
        return _stop(self.proc)

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode("utf-8", "replace")

    def log_lines(self):
        """The program's log lines in the order it wrote them."""
        return [line[len(LOG_PREFIX):] for line in self.stderr().splitlines()
                if line.startswith(LOG_PREFIX)]

    def find_log(self, text, start=0):
        """(index, line) of the first log line from index start on that equals text (or
        matches it, if text is a compiled regex); None when there is none yet."""
        for index, line in enumerate(self.log_lines()[start:], start):
            if (text.search(line) if isinstance(text, re.Pattern) else line == text):
                return index, line
        return None

    def wait_for_log(self, text, timeout=TIMEOUT, start=0):
        """Waits for a log line equal to text (or matching it, if text is a compiled regex),
        looking only at the lines from index start on, and returns it."""
        return self.wait_for_log_at(text, timeout, start)[1]

    def wait_for_log_at(self, text, timeout=TIMEOUT, start=0):
        """As wait_for_log, but returns (index, line)."""
        def found():
            hit = self.find_log(text, start)
            if hit:
                return hit
            if not self.running():
                raise HarnessError(f"{self.argv[0]} ended ({self.proc.returncode}) before "
                                   f"logging {text!r}; stderr:\n{self.stderr()}")
            return None
        return wait_until(found, f"log line {text!r}", timeout)


class Desktop:
    """Xvfb + openbox (+ trayer) in a fresh temporary folder; see the module text."""

    TRAYER = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
              "--width", "200", "--height", "26"]

    def __init__(self, tray=True, screen="1024x768x24", accessibility=False, panel=False,
                 bus=False):
        self.want_tray = tray
        self.screen = screen
        self.want_accessibility = accessibility
        # panel: xfce4-panel with its status tray, a D-Bus (StatusNotifierItem) host.
        self.want_panel = panel
        self.want_bus = bus or panel or accessibility
        self.panel = None
        self.bus = None
        self.bus_address = None
        self.root_dir = None
        self.profile = None
        self.display = None
        self.xvfb = self.openbox = self.trayer = None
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
        if self.want_tray:
            self.start_tray()
        if self.want_panel:
            self.start_panel()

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
        for name in ("panel", "trayer", "openbox"):
            proc = getattr(self, name)
            if proc is not None:
                _stop(proc)
                setattr(self, name, None)
        self._stop_bus()
        if self.xvfb is not None:
            _stop(self.xvfb)
            self.xvfb = None
        if self.root_dir and not os.environ.get("TEVRIN_E2E_KEEP"):
            shutil.rmtree(self.root_dir, ignore_errors=True)

    def _log_file(self, name):
        self._logs += 1
        return open(os.path.join(self.root_dir, f"{self._logs:02d}-{name}.log"), "wb")

    def _spawn(self, argv, name, **kwargs):
        with self._log_file(name) as log:
            return subprocess.Popen(argv, env=self.base_env(), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, cwd=self.root_dir, **kwargs)

    def _start_xvfb(self):
        rfd, wfd = os.pipe()
        try:
            with self._log_file("xvfb") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.screen,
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
            raise HarnessError(f"openbox ended ({self.openbox.returncode})")
        out = self.xtool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id #" in out

    # ----- the session bus and the accessibility bus -----

    def _start_bus(self):
        """A session bus of this desktop's own, and the accessibility bus that
        at-spi-bus-launcher starts on request. The bus and what it starts run in a
        process group of their own, so that close() finds them all."""
        address = "unix:path=" + os.path.join(self.root_dir, "session-bus")
        with self._log_file("dbus") as log:
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address,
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

    def kill_display(self):
        """Takes the X server down at once, as a log-out that ends the session does."""
        self._x = None  # its connection breaks with the server
        self.xvfb.kill()
        self.xvfb.wait()

    # ----- the clipboard -----

    def set_clipboard(self, text):
        """Puts text (UTF-8) on the clipboard: a helper process owns the CLIPBOARD
        selection and answers paste requests until the desktop closes."""
        path = os.path.join(self.root_dir, f"clipboard-{len(self._helpers) + 1}.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        d = self.x()
        selection = d.intern_atom("CLIPBOARD")
        before = d.get_selection_owner(selection)
        helper = self._spawn([sys.executable, os.path.abspath(__file__), "--own-clipboard", path],
                             "clipboard")
        self._helpers.append(helper)

        def owned():
            if helper.poll() is not None:
                raise HarnessError(f"the clipboard helper ended ({helper.returncode})")
            owner = d.get_selection_owner(selection)
            return getattr(owner, "id", owner) not in (0, getattr(before, "id", before))
        wait_until(owned, "the clipboard helper to own CLIPBOARD")

    # ----- the tray host -----

    def start_tray(self):
        """Starts trayer and waits until it owns the tray selection."""
        if self.trayer is not None:
            raise HarnessError("a tray host is already running")
        self.trayer = self._spawn(self.TRAYER, "trayer")
        wait_until(self.tray_owner, "trayer to own the tray selection")

    def stop_tray(self):
        if self.trayer is not None:
            _stop(self.trayer)
            self.trayer = None
        # A reaped trayer no longer owns the selection; wait until the server agrees.
        wait_until(lambda: not self.tray_owner(), "the tray selection to be free")

    def restart_tray(self):
        self.stop_tray()
        self.start_tray()

    def tray_owner(self):
        """Window id owning _NET_SYSTEM_TRAY_S0, or 0."""
        d = self.x()
        owner = d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0"))
        return getattr(owner, "id", owner) or 0

    # ----- the D-Bus tray host -----

    PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="icon-size" type="uint" value="{icon_size}"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""

    def start_panel(self, icon_size=16):
        """Starts xfce4-panel along the screen's top edge with only its status tray in
        it, and waits until the tray is the bus's StatusNotifierItem host."""
        if self.panel is not None:
            raise HarnessError("a panel is already running")
        if not self.bus_address:
            raise HarnessError("a panel needs the desktop's session bus")
        folder = os.path.join(self.profile.config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w", encoding="utf-8") as f:
            f.write(self.PANEL_CONFIG.format(size=icon_size + 10, icon_size=icon_size))
        self.panel = self._spawn(["xfce4-panel"], "xfce4-panel")
        wait_until(self.status_notifier_host, "xfce4-panel to host status notifier items")

    def stop_panel(self):
        if self.panel is not None:
            _stop(self.panel)
            self.panel = None
        wait_until(lambda: not self.status_notifier_host(), "the status notifier watcher to go")

    def status_notifier_host(self):
        """True when the session bus has a StatusNotifierWatcher with a host registered."""
        if self.panel is not None and self.panel.poll() is not None:
            raise HarnessError(f"xfce4-panel ended ({self.panel.returncode})")
        out = self.xtool("gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                         "--object-path", "/StatusNotifierWatcher", "--method",
                         "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                         "IsStatusNotifierHostRegistered", check=False)
        return "true" in out

    def panel_window(self):
        wins = self.search("--onlyvisible", "--classname", "^xfce4-panel$")
        for win in wins:
            if self.geometry(win)[2] == self.geometry(self.root_window())[2]:
                return win
        raise HarnessError("no xfce4-panel window spans the screen")

    def panel_spots(self, colours):
        """Where the panel shows pixels of any of colours (0xRRGGBB): their bounding box
        (x, y, width, height) on the screen, or None when it shows none."""
        win = self.panel_window()
        left, top, w, h = self.geometry(win)
        data = self.pixels(win, 0, 0, w, h)
        wanted = {bytes(((c & 0xFF), (c >> 8) & 0xFF, (c >> 16) & 0xFF)) for c in colours}
        xs, ys = [], []
        for i in range(0, len(data), 4):
            if data[i:i + 3] in wanted:
                xs.append((i // 4) % w)
                ys.append((i // 4) // w)
        if not xs:
            return None
        return (left + min(xs), top + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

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

    def launch_ready(self, argv, title, ready_log, shown=True, profile=None, extra_env=None):
        """Starts a program and waits until its start-up is over: its window titled title
        mapped (unless it starts hidden: shown=False), the log line ready_log written, its
        tray icon docked (when there is a tray host) and its event loop answering.
        Returns (app, window or None, tray icon or None)."""
        if not shown and self.trayer is None:
            raise HarnessError("a program that starts hidden needs a tray host to be seen")
        app = self.launch(argv, extra_env=extra_env, profile=profile)
        win = self.wait_for_window(title, pid=app.pid) if shown else None
        icon = self.wait_for_tray_icon(pid=app.pid) if self.trayer is not None else None
        app.wait_for_log(ready_log)
        # The event loop answers only after the start-up steps are done.
        self.sync(win or icon)
        return app, win, icon

    def new_profile(self, name):
        return Profile(os.path.join(self.root_dir, name))

    # ----- command-line X tools -----

    def xtool(self, *argv, check=True):
        res = subprocess.run(argv, env=self.base_env(), stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=TIMEOUT)
        if check and res.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({res.returncode}): {res.stderr.strip()}")
        return res.stdout

    def search(self, *criteria):
        """xdotool search; an empty list when nothing matches."""
        out = self.xtool("xdotool", "search", *criteria, check=False)
        return [int(w) for w in out.split()]

    def prop(self, win, name):
        """xprop's text for one property of win ("" when the window is gone)."""
        return self.xtool("xprop", "-id", str(win), name, check=False)

    def pid_of(self, win):
        m = re.search(r"= (\d+)", self.prop(win, "_NET_WM_PID"))
        return int(m.group(1)) if m else None

    def title(self, win):
        m = re.search(r'= "(.*)"', self.prop(win, "_NET_WM_NAME"))
        if not m:
            m = re.search(r'= "(.*)"', self.prop(win, "WM_NAME"))
        return m.group(1) if m else None

    def parent(self, win):
        m = re.search(r"Parent window id: (0x[0-9a-f]+)",
                      self.xtool("xwininfo", "-tree", "-id", str(win), check=False))
        return int(m.group(1), 16) if m else None

    def root_window(self):
        return self.x().screen().root.id

    def frame(self, win):
        """The top-level window holding win: its window manager frame, or win itself."""
        root = self.root_window()
        while True:
            parent = self.parent(win)
            if parent in (None, root):
                return win
            win = parent

    def map_state(self, win):
        """"IsViewable", "IsUnMapped", "IsUnviewable", or None when the window is gone."""
        m = re.search(r"Map State: (\w+)", self.xtool("xwininfo", "-id", str(win), check=False))
        return m.group(1) if m else None

    def geometry(self, win):
        """(x, y, width, height) of win on the screen, without the frame."""
        out = self.xtool("xwininfo", "-id", str(win))
        vals = [int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
                for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        return tuple(vals)

    def wm_state(self, win):
        """ICCCM WM_STATE: "Normal", "Iconic", "Withdrawn", or None when unset."""
        m = re.search(r"window state: (\w+)", self.prop(win, "WM_STATE"))
        return m.group(1) if m else None

    def net_wm_state(self, win):
        out = self.prop(win, "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def client_list(self):
        """Windows the window manager lists for taskbars (_NET_CLIENT_LIST)."""
        out = self.xtool("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        return {int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)}

    def active_window(self):
        """The window the window manager calls active (_NET_ACTIVE_WINDOW), or 0."""
        m = re.search(r"window id # (0x[0-9a-f]+)",
                      self.xtool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False))
        return int(m.group(1), 16) if m else 0

    def stacking(self):
        """Managed windows bottom to top (_NET_CLIENT_LIST_STACKING)."""
        out = self.xtool("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def in_taskbar(self, win):
        return win in self.client_list() and "_NET_WM_STATE_SKIP_TASKBAR" not in self.net_wm_state(win)

    def presence(self, win):
        """How a user can reach the window:
        "shown"     mapped on the screen,
        "iconic"    minimised by the window manager (a taskbar can bring it back),
        "withdrawn" unmapped and given up by the window manager,
        "gone"      destroyed,
        "changing"  unmapped while the window manager has not caught up yet."""
        state = self.map_state(win)
        if state is None:
            return "gone"
        if state == "IsViewable":
            return "shown"
        wm = self.wm_state(win)
        if wm == "Iconic" or "_NET_WM_STATE_HIDDEN" in self.net_wm_state(win):
            return "iconic"
        if wm in (None, "Withdrawn"):
            return "withdrawn"
        return "changing"

    def settled_presence(self, win, timeout=TIMEOUT):
        """presence() once the program and the window manager are done with win."""
        self.sync(win)
        return self.wait_until(lambda: self.presence(win) if self.presence(win) != "changing"
                               else None, "the window manager to settle the window", timeout)

    # ----- finding windows -----

    def windows_titled(self, title, pid=None):
        """Visible managed windows whose title is exactly title."""
        found = []
        for win in self.search("--onlyvisible", "--name", "^" + re.escape(title) + "$"):
            # The tray icon can carry the program's name too; it is never managed.
            if self.title(win) != title or self.wm_state(win) is None:
                continue
            if pid is not None and self.pid_of(win) != pid:
                continue
            found.append(win)
        return found

    def wait_for_window(self, title, pid=None, timeout=TIMEOUT):
        return wait_until(lambda: (self.windows_titled(title, pid) or [None])[0],
                          f"a window titled {title!r}", timeout)

    def tray_icons(self, classname="tevrin", pid=None):
        """Icons docked in the tray: visible windows of that class that were reparented
        (parent not the root) yet never managed by the window manager (no WM_STATE)."""
        root = self.root_window()
        icons = []
        for win in self.search("--onlyvisible", "--classname", "^" + re.escape(classname) + "$"):
            parent = self.parent(win)
            if parent in (None, root) or self.wm_state(win) is not None:
                continue
            if pid is not None and self.pid_of(win) != pid:
                continue
            icons.append(win)
        return icons

    def wait_for_tray_icon(self, classname="tevrin", pid=None, timeout=TIMEOUT):
        return wait_until(lambda: (self.tray_icons(classname, pid) or [None])[0],
                          f"the tray icon of {classname}", timeout)

    def wait_until(self, predicate, what, timeout=TIMEOUT):
        return wait_until(predicate, what, timeout)

    def popups(self, classname="tevrin", pid=None):
        """Menus and other override-redirect windows of that class mapped on the screen,
        bottom to top."""
        found = []
        for child in self.x().screen().root.query_tree().children:
            try:
                attrs = child.get_attributes()
                wm_class = child.get_wm_class()
            except Exception:  # gone meanwhile
                continue
            if (attrs.map_state != X.IsViewable or not attrs.override_redirect
                    or not wm_class or wm_class[0] != classname):
                continue
            if pid is not None and self.pid_of(child.id) != pid:
                continue
            found.append(child.id)
        return found

    def wait_for_popup(self, classname="tevrin", pid=None, timeout=TIMEOUT):
        return wait_until(lambda: (self.popups(classname, pid) or [None])[-1],
                          f"a popup of {classname}", timeout)

    # ----- reading a program as a screen reader does -----

    def accessible_tree(self, pid, text_limit=100000):
        """The accessible objects of the program with that pid, in tree order: dicts
        with "role" (AT-SPI role name, e.g. "label", "text", "push button"), "name",
        "text" (the text of text objects, at most text_limit characters), "states"
        (state names, e.g. "checked", "focused") and "depth".
        Empty while the program has not registered yet. Needs accessibility=True."""
        if not self.bus_address:
            raise HarnessError("the desktop was made without accessibility")
        res = subprocess.run([sys.executable, os.path.abspath(__file__), "--accessible-tree",
                              str(pid), str(text_limit)],
                             env=self.base_env(), stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=TIMEOUT)
        if res.returncode != 0:
            raise HarnessError(f"reading the accessible tree failed: {res.stderr.strip()}")
        return json.loads(res.stdout)

    def accessible(self, pid, role, name, text_limit=100000):
        """The first accessible object of that role whose name equals name (or matches
        it, if name is a compiled regex); None when there is none."""
        for node in self.accessible_tree(pid, text_limit):
            if node["role"] == role and (name.search(node["name"]) if isinstance(name, re.Pattern)
                                         else node["name"] == name):
                return node
        return None

    def accessible_name(self, pid, role, name):
        node = self.accessible(pid, role, name, text_limit=0)
        return node and node["name"]

    def accessible_text(self, pid, role, name, text_limit=100000):
        node = self.accessible(pid, role, name, text_limit)
        return node and node["text"]

    # ----- acting on windows -----

    def click(self, win, x=None, y=None, button=1, repeat=1):
        """Clicks at (x, y) in win, its centre by default."""
        self.move_pointer(win, x, y)
        self.xtool("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))

    def move_pointer(self, win, x=None, y=None):
        """Puts the pointer at (x, y) in win (its centre by default) and waits until it is there."""
        left, top, w, h = self.geometry(win)
        if x is None or y is None:
            x, y = w // 2, h // 2
        target = (left + x, top + y)
        # xdotool's --sync waits for the pointer to leave where it was, which
        # never happens when it is at the target already.
        if self.pointer() != target:
            self.xtool("xdotool", "mousemove", "--sync", str(target[0]), str(target[1]))
        return target

    def pointer(self):
        """The pointer's place on the screen."""
        reply = self.x().screen().root.query_pointer()
        return reply.root_x, reply.root_y

    def double_click(self, win, x=None, y=None, button=1):
        self.click(win, x, y, button, repeat=2)

    def open_menu(self, win, x=None, y=None, pid=None):
        """Right-clicks win at (x, y) and returns the menu that opens."""
        self.click(win, x, y, button=3)
        return self.wait_for_popup(pid=pid)

    # Two right presses at one spot within the double-click time make a double-click
    # for Qt, and that opens no menu; so the presses on an icon take turns between two
    # spots further apart than the double-click distance.
    ICON_SPOTS = ((4, 4), (16, 16))

    def open_tray_menu(self, icon, pid=None):
        """Right-clicks the tray icon and returns the menu that opens."""
        self._icon_spot = 1 - getattr(self, "_icon_spot", 1)
        return self.open_menu(icon, *self.ICON_SPOTS[self._icon_spot], pid=pid)

    def choose(self, menu, steps):
        """Goes down steps items of the open menu with the keyboard, chooses that item
        with Return and waits until the menu has closed."""
        self.xtool("xdotool", "key", "--delay", "30", *(["Down"] * steps), "Return")
        wait_until(lambda: self.map_state(menu) != "IsViewable", "the menu to close")

    def activate(self, win):
        self.xtool("xdotool", "windowactivate", "--sync", str(win))

    def key(self, *keys, win=None):
        """Presses keys (xdotool names, e.g. "Return", "alt+F4"), in win when given."""
        if win is not None:
            self.activate(win)
        self.xtool("xdotool", "key", "--clearmodifiers", "--delay", "30", *keys)

    def type_text(self, text):
        self.xtool("xdotool", "type", "--delay", "20", text)

    def close_window(self, win):
        """The close box: the window manager asks the program to close win."""
        self.xtool("wmctrl", "-i", "-c", hex(win))

    def minimize(self, win):
        self.xtool("xdotool", "windowminimize", str(win))

    def pixels(self, win, x, y, width, height):
        """The raw pixels of a rectangle of win as the screen shows them (bytes; equal
        pictures give equal bytes)."""
        target = self.x().create_resource_object("window", win)
        return target.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def screenshot(self, win, path, frame=False):
        """Saves win as PNG; with frame=True the window manager's frame is included."""
        argv = ["import", "-window", str(win)]
        if frame:
            argv.append("-frame")
        self.xtool(*argv, path)
        return path

    def screenshot_area(self, path, x, y, width, height):
        """Saves a rectangle of the screen as PNG, menus and tray included."""
        self.xtool("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                   "+repage", path)
        return path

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


def _print_accessible_tree(pid, text_limit):
    """Prints the accessible tree of the program with that pid as JSON (see
    Desktop.accessible_tree). Runs in a process of its own, so that each desktop's
    bus is the one its environment names."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    nodes = []

    def walk(obj, depth):
        text = ""
        if text_limit > 0 and "Text" in obj.get_interfaces():
            count = Atspi.Text.get_character_count(obj)
            text = Atspi.Text.get_text(obj, 0, min(count, text_limit))
        states = sorted(s.value_nick for s in obj.get_state_set().get_states())
        nodes.append({"role": obj.get_role_name(), "name": obj.get_name() or "",
                      "text": text, "states": states, "depth": depth})
        for i in range(obj.get_child_count()):
            child = obj.get_child_at_index(i)
            if child is not None:
                walk(child, depth + 1)

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
            break
    json.dump(nodes, sys.stdout)


def _own_clipboard(path):
    """Owns CLIPBOARD with the bytes of path as UTF-8 text and serves every request
    for it, until another client takes the selection over."""
    from Xlib import Xatom

    with open(path, "rb") as f:
        data = f.read()
    d = xdisplay.Display()
    win = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = d.intern_atom("CLIPBOARD")
    targets = d.intern_atom("TARGETS")
    texts = [d.intern_atom("UTF8_STRING"), d.intern_atom("text/plain;charset=utf-8")]
    win.set_selection_owner(selection, X.CurrentTime)
    d.flush()
    while True:
        ev = d.next_event()
        if ev.type == X.SelectionClear:
            return
        if ev.type != X.SelectionRequest:
            continue
        prop = ev.property or ev.target
        if ev.target == targets:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [targets] + texts)
        elif ev.target in texts:
            ev.requestor.change_property(prop, ev.target, 8, data)
        else:
            prop = X.NONE
        ev.requestor.send_event(xevent.SelectionNotify(
            time=ev.time, requestor=ev.requestor, selection=ev.selection, target=ev.target,
            property=prop))
        d.flush()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--accessible-tree":
        _print_accessible_tree(int(sys.argv[2]), int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "--own-clipboard":
        _own_clipboard(sys.argv[2])
    else:
        sys.exit("usage: harness.py --accessible-tree PID TEXT_LIMIT | --own-clipboard FILE")


class IconWatch:
    """Watches one desktop for a program's tray icon coming up, through X events
    rather than by polling, so it sees the icon the moment the tray maps it.
    Make it before starting the program."""

    def __init__(self, display):
        self.d = xdisplay.Display(display)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.d.sync()

    def close(self):
        self.d.close()

    def drain(self):
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()

    def _pid(self, win):
        try:
            prop = win.get_full_property(self.pid_atom, X.AnyPropertyType)
        except Exception:
            return None
        return prop.value[0] if prop and len(prop.value) else None

    def _next_event(self, deadline):
        while not self.d.pending_events():
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no tray icon came up")
            select.select([self.d.fileno()], [], [], left)
            self.d.pending_events()  # reads what arrived
        return self.d.next_event()

    def wait_for_icon(self, pid, deadline):
        """Returns the monotonic time at which pid's tray icon was mapped in the tray."""
        icon = None
        while True:
            ev = self._next_event(deadline)
            now = time.monotonic()
            if icon is None:
                # The icon leaves the root for the tray; a window manager's frame is
                # a child of the root, the tray's socket is not.
                if ev.type != X.ReparentNotify or ev.event.id != self.root.id:
                    continue
                try:
                    into_frame = ev.parent.query_tree().parent.id == self.root.id
                except Exception:  # gone already
                    continue
                if into_frame or self._pid(ev.window) != pid:
                    continue
                icon = ev.window
                icon.change_attributes(event_mask=X.StructureNotifyMask)
                if icon.get_attributes().map_state == X.IsViewable:
                    return time.monotonic()
            elif ev.type == X.MapNotify and ev.window.id == icon.id:
                return now
