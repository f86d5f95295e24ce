"""A private Wayland desktop for end-to-end tests: sway on its headless backend, a
session bus, and optionally waybar, whose tray module is a StatusNotifierItem host.

sway refuses to run as root, so the compositor, the bar and the program under test
run as an unprivileged user (nobody, when the tests run as root) with a runtime
folder of that user's own. The session bus lets every user in, so the test itself
talks to it (and to sway's IPC socket and the Wayland socket) as it is.

    with WaylandDesktop(bar=True) as desk:
        app = desk.launch([binary])
        view = desk.wait_for_view("Tevrin", app.pid)
        desk.sway(f"[pid={app.pid}] kill")     # what the close box sends
"""

import glob
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from harness import TIMEOUT, App, Desktop, HarnessError, Profile, _stop, wait_until

USER = 65534  # nobody, the user the desktop runs as when the tests run as root
SCREEN = (1024, 768)
BAR_HEIGHT = 26

SWAY_CONFIG = f"""xwayland disable
output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]} position 0 0
focus_on_window_activation focus
"""
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": BAR_HEIGHT,
                 "modules-left": [], "modules-center": [], "modules-right": ["tray"],
                 "tray": {"icon-size": 16, "spacing": 4}}
WAYBAR_STYLE = "window#waybar { background: #202020; }\n"
# Every user may connect, and nothing is started on demand (no service folders).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def missing_tools():
    """What this machine lacks for a Wayland desktop; empty when it has it all."""
    lacking = [tool for tool in ("sway", "swaymsg", "waybar", "grim", "dbus-daemon", "setpriv")
               if shutil.which(tool) is None]
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        lacking.append("qt6-wayland")
    return lacking


class WaylandDesktop:
    def __init__(self, bar=True):
        self.want_bar = bar
        self.uid = USER if os.geteuid() == 0 else os.geteuid()
        self.gid = USER if os.geteuid() == 0 else os.getegid()
        self.root_dir = self.profile = None
        self.bus = self.compositor = self.bar = None
        self.bus_address = self.swaysock = None
        self.apps = []
        self._logs = 0

    # The X desktop's: start() on entry (close() if that fails), close() on exit.
    __enter__ = Desktop.__enter__
    __exit__ = Desktop.__exit__

    # ----- life cycle -----

    def start(self):
        self.root_dir = tempfile.mkdtemp(prefix="tevrin-wl-")
        os.chmod(self.root_dir, 0o755)
        self.profile = Profile(os.path.join(self.root_dir, "user"))
        configs = {"sway.conf": SWAY_CONFIG, "waybar.json": json.dumps(WAYBAR_CONFIG),
                   "waybar.css": WAYBAR_STYLE}
        for name, text in configs.items():
            with open(os.path.join(self.root_dir, name), "w", encoding="utf-8") as f:
                f.write(text)
        for folder, _dirs, files in os.walk(self.root_dir):
            for name in [folder] + [os.path.join(folder, n) for n in files]:
                os.chown(name, self.uid, self.gid)
        self._start_bus()
        self._start_sway()
        if self.want_bar:
            self.start_bar()

    def close(self):
        """Ends everything this desktop started, newest first, and reaps it. Never raises."""
        for app in reversed(self.apps):
            _stop(app.proc)
        self.apps.clear()
        for name in ("bar", "compositor", "bus"):
            proc = getattr(self, name)
            if proc is not None:
                _stop(proc)
                setattr(self, name, None)
        if self.root_dir and not os.environ.get("TEVRIN_E2E_KEEP"):
            shutil.rmtree(self.root_dir, ignore_errors=True)

    def _as_user(self, argv):
        if os.geteuid() != 0:
            return list(argv)
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups",
                "--"] + list(argv)

    def _spawn(self, argv, name):
        self._logs += 1
        path = os.path.join(self.root_dir, f"{self._logs:02d}-{name}.log")
        with open(path, "wb") as log:
            return subprocess.Popen(self._as_user(argv), env=self.base_env(),
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    cwd=self.root_dir)

    def _start_bus(self):
        path = os.path.join(self.root_dir, "session-bus")
        config = os.path.join(self.root_dir, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(BUS_CONFIG.format(path=path))
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            cwd=self.root_dir)
        wait_until(lambda: self._alive(self.bus, "dbus-daemon") and os.path.exists(path),
                   "the session bus")
        self.bus_address = "unix:path=" + path

    def _start_sway(self):
        self.compositor = self._spawn(
            ["sway", "--config", os.path.join(self.root_dir, "sway.conf")], "sway")
        runtime = self.profile.runtime

        def ready():
            self._alive(self.compositor, "sway")
            names = os.listdir(runtime)
            socks = [n for n in names if n.startswith("sway-ipc.")]
            return ("wayland-1" in names and socks) and os.path.join(runtime, socks[0])
        self.swaysock = wait_until(ready, "sway's sockets")
        # Its IPC answers once the outputs are set up.
        wait_until(lambda: self.swaymsg("-t", "get_outputs", check=False), "sway to answer")

    def start_bar(self):
        if self.bar is not None:
            raise HarnessError("waybar is already running")
        self.bar = self._spawn(["waybar", "--config", os.path.join(self.root_dir, "waybar.json"),
                                "--style", os.path.join(self.root_dir, "waybar.css")], "waybar")
        wait_until(lambda: self._alive(self.bar, "waybar") and self.status_notifier_host(),
                   "waybar to host status notifier items")

    def stop_bar(self):
        if self.bar is not None:
            _stop(self.bar)
            self.bar = None
        wait_until(lambda: not self.status_notifier_host(), "the status notifier watcher to go")

    def _alive(self, proc, name):
        if proc.poll() is not None:
            raise HarnessError(f"{name} ended ({proc.returncode})")
        return True

    # ----- programs -----

    def base_env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
            "TZ": "UTC",
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
            "WAYLAND_DISPLAY": "wayland-1",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address or "",
        }
        env.update(self.profile.env())
        if self.swaysock:
            env["SWAYSOCK"] = self.swaysock
        return env

    def launch(self, argv, extra_env=None):
        """Starts a program under test as the desktop's user, on Wayland."""
        env = self.base_env()
        env["QT_QPA_PLATFORM"] = "wayland"
        env.update(extra_env or {})
        path = os.path.join(self.root_dir, f"{os.path.basename(argv[0])}-{len(self.apps) + 1}"
                                           ".stderr")
        app = App(self._as_user(argv), env, path, self.root_dir)
        self.apps.append(app)
        return app

    # ----- what sway shows -----

    def swaymsg(self, *args, check=True):
        res = subprocess.run(["swaymsg", "-s", self.swaysock, "--raw"] + list(args),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=TIMEOUT)
        if check and res.returncode != 0:
            raise HarnessError(f"swaymsg {' '.join(args)} failed: {res.stdout}{res.stderr}")
        return json.loads(res.stdout) if res.returncode == 0 else None

    def sway(self, command):
        """Runs a sway command; raises if sway refuses it."""
        for reply in self.swaymsg(command):
            if not reply.get("success"):
                raise HarnessError(f"sway refused {command!r}: {reply}")

    def views(self, pid=None):
        """The windows (views) on the screen, as sway's tree nodes: name, pid, rect, ..."""
        found = []

        def walk(node):
            if node.get("pid") and (pid is None or node["pid"] == pid):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.swaymsg("-t", "get_tree"))
        return found

    def workspace_of(self, title, pid):
        """The name of the workspace that holds the view, or None."""
        def walk(node, workspace):
            if node.get("type") == "workspace":
                workspace = node.get("name")
            if node.get("pid") == pid and node.get("name") == title:
                return workspace
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child, workspace)
                if found is not None:
                    return found
            return None
        return walk(self.swaymsg("-t", "get_tree"), None)

    def focused_workspace(self):
        return next((w["name"] for w in self.swaymsg("-t", "get_workspaces") if w["focused"]),
                    None)

    def view(self, title, pid):
        views = [v for v in self.views(pid) if v.get("name") == title]
        return views[0] if views else None

    def wait_for_view(self, title, pid, timeout=TIMEOUT):
        return wait_until(lambda: self.view(title, pid), f"the window {title!r} on the screen",
                          timeout)

    def wait_for_no_view(self, title, pid, timeout=TIMEOUT):
        wait_until(lambda: self.view(title, pid) is None, f"the window {title!r} to go", timeout)

    def status_notifier_host(self):
        out = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
             "--object-path", "/StatusNotifierWatcher", "--method",
             "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
             "IsStatusNotifierHostRegistered"],
            env=self.base_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=TIMEOUT).stdout
        return "true" in out

    def bar_spots(self, colours):
        """Where the bar along the top shows pixels of any of colours (0xRRGGBB): their
        bounding box (x, y, width, height), or None when it shows none."""
        width, height = SCREEN[0], BAR_HEIGHT
        shot = subprocess.run(["grim", "-t", "ppm", "-g", f"0,0 {width}x{height}", "-"],
                              env=self.base_env(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT, check=True).stdout
        # "P6", width, height, maxval, each ended by one blank; then RGB triples,
        # which may begin with bytes that look blank too.
        header = re.match(rb"P6\s(\d+)\s(\d+)\s(\d+)\s", shot)
        w, h, data = int(header.group(1)), int(header.group(2)), shot[header.end():]
        wanted = {bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) for c in colours}
        xs, ys = [], []
        for i in range(0, w * h * 3, 3):
            if data[i:i + 3] in wanted:
                xs.append((i // 3) % w)
                ys.append((i // 3) // w)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def pointer(self):
        return VirtualPointer(os.path.join(self.profile.runtime, "wayland-1"))

    def activation_token(self):
        return activation_token(os.path.join(self.profile.runtime, "wayland-1"))


def protocol_log(app, message, sent=True):
    """(object, arguments) of each request (sent) or event (received) named `message`
    (e.g. "xdg_toplevel.set_parent"), from the program's WAYLAND_DEBUG=client trace."""
    interface, _, name = message.partition(".")
    found = []
    for line in app.stderr().splitlines():
        # "[  1234.567]  -> xdg_toplevel@22.set_parent(xdg_toplevel@18)" is sent,
        # "[  1234.568] wl_pointer@35.enter(...)" received.
        stamp, bracket, call = line.partition("] ")
        if not bracket or not stamp.startswith("["):
            continue
        call = call.strip()
        if call.startswith("-> ") != sent:
            continue
        target, _, rest = call.removeprefix("-> ").partition("(")
        if target.split("@")[0] == interface and target.endswith("." + name):
            found.append((target.partition(".")[0], rest[:-1] if rest.endswith(")") else rest))
    return found


class WaylandClient:
    """A bare client of the compositor's, spoken over the Wayland socket directly, for
    what a test does as a user's tools would: a pointer, a launcher's activation token."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(TIMEOUT)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 2
        self.registry = self._new_id()
        self._send(1, 1, struct.pack("<I", self.registry))  # wl_display.get_registry
        self.globals = {}
        for obj, opcode, body in self._roundtrip():
            if obj == self.registry and opcode == 0:  # wl_registry.global(name, interface, ...)
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                self.globals[interface] = name

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def bind(self, interface, version):
        if interface not in self.globals:
            raise HarnessError(f"the compositor offers no {interface}")
        return self._bind(self.registry, self.globals[interface], interface, version)

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _bind(self, registry, name, interface, version):
        new = self._new_id()
        text = interface.encode() + b"\0"
        text += b"\0" * (-len(text) % 4)
        self._send(registry, 0, struct.pack("<II", name, len(interface) + 1) + text
                   + struct.pack("<II", version, new))
        return new

    def _send(self, obj, opcode, body):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(body)) << 16) | opcode) + body)

    def _roundtrip(self):
        """Sends wl_display.sync and returns the events (object, opcode, body) up to its
        done: everything sent before has been handled."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        events = []
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (
                    struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise HarnessError("the compositor closed the connection")
                self.buffer += chunk
            obj, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and word & 0xFFFF == 0:  # wl_display.error
                raise HarnessError(f"Wayland protocol error: {body!r}")
            if obj == callback:
                return events
            events.append((obj, word & 0xFFFF, body))


class VirtualPointer(WaylandClient):
    """A pointer of the test's own (zwlr_virtual_pointer_v1, which sway offers): the
    headless backend has no input devices."""

    BTN_LEFT = 0x110

    def __init__(self, path):
        super().__init__(path)
        manager = self.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new_id()
        # create_virtual_pointer(seat: none, the default seat; id)
        self._send(manager, 0, struct.pack("<II", 0, self.pointer))
        self._roundtrip()

    def move_to(self, x, y):
        self._send(self.pointer, 1, struct.pack("<IIIII", self._time(), x, y, *SCREEN))
        self._frame()

    def click(self, x, y):
        self.move_to(x, y)
        for state in (1, 0):
            self._send(self.pointer, 2, struct.pack("<III", self._time(), self.BTN_LEFT, state))
            self._frame()

    def _frame(self):
        self._send(self.pointer, 4, b"")
        self._roundtrip()


def activation_token(path):
    """A token from the compositor's xdg_activation_v1, as a launcher gets one for the
    program it starts (and hands it on in XDG_ACTIVATION_TOKEN)."""
    with WaylandClient(path) as client:
        activation = client.bind("xdg_activation_v1", 1)
        token = client._new_id()
        client._send(activation, 1, struct.pack("<I", token))  # get_activation_token
        client._send(token, 3, b"")  # commit
        for obj, opcode, body in client._roundtrip():
            if obj == token and opcode == 0:  # done(token)
                (length,) = struct.unpack_from("<I", body)
                return body[4:4 + length - 1].decode()
    raise HarnessError("the compositor gave no activation token")
