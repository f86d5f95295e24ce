"""The Windows edition's desktop: the Linux edition's X session (Xvfb, openbox)
with tint2 as the tray, Wine on the prefix the build's tests share, and the
probe that reads and drives the program's windows from inside that Wine."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from Xlib import X  # noqa: E402

from programs import TIMEOUT, HarnessError, _stop, wait_until  # noqa: E402
from xsession import XSession  # noqa: E402

# A panel with the notification area alone; Wine docks its icons there
# through the XEmbed tray protocol, draws them and passes clicks to them. Wine
# keeps its icon's window at the icon's place on the screen, counted inside
# the slot tint2 gives it: the panel at the screen's top left corner with no
# padding puts the first icon's slot at the origin, where both agree.
TINT2_CONFIG = """\
panel_items = S
panel_size = 100% 24
panel_position = top left horizontal
panel_layer = top
panel_padding = 0 0 0
systray_padding = 0 0 0
systray_icon_size = 24
autohide = 0
"""

# Quiet; no Mono or Gecko installer (mscoree, mshtml) and no menu entries
# written into the user's home (winemenubuilder).
WINE_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


class ScreenPicture:
    """A box of the screen as the X server holds it: what was really drawn there."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # [bytes of r, g, b per pixel], top row first

    def pixel(self, x, y):
        """The pixel's colour as rrggbb."""
        row = self.rows[y]
        return row[3 * x:3 * x + 3].hex()

    def count(self, colour, x0=0, y0=0, x1=None, y1=None):
        """How many pixels of that colour (rrggbb) lie in the box [x0, x1) x [y0, y1)."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        want = bytes.fromhex(colour)
        found = 0
        for y in range(y0, y1):
            row = self.rows[y]
            found += sum(1 for x in range(x0, x1) if row[3 * x:3 * x + 3] == want)
        return found

    def column_counts(self, colour):
        """For each column, how many of its pixels have that colour."""
        want = bytes.fromhex(colour)
        counts = [0] * self.width
        for row in self.rows:
            for x in range(self.width):
                if row[3 * x:3 * x + 3] == want:
                    counts[x] += 1
        return counts

    def save_png(self, path):
        """Writes the picture as a PNG (8-bit RGB, no filter)."""
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        raw = b"".join(b"\0" + row for row in self.rows)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


class WineDesktop(XSession):
    """An X desktop with tint2 and Wine on the prefix named by WINEPREFIX. The
    prefix's wineserver is ended when the desktop ends, so that Wine's own
    processes (the tray's host among them) start again on the next desktop."""

    def __init__(self, probe, tray=True, **kwargs):
        super().__init__(**kwargs)
        self.probe_exe = probe
        self.want_tray = tray
        self.tint2 = None
        self.prefix = os.environ.get("WINEPREFIX")
        if not self.prefix:
            raise HarnessError("WINEPREFIX names the prefix the tests run on")

    def start(self):
        # Wine's processes that a former desktop left (the tray's host) would
        # stay on its display.
        self._end_wine()
        super().start()

    def close(self):
        self._end_wine()
        super().close()

    def _start_hosts(self):
        if not self.want_tray:
            return
        path = os.path.join(self.root_dir, "tint2rc")
        with open(path, "w", encoding="utf-8") as f:
            f.write(TINT2_CONFIG)
        self.tint2 = self._spawn(["tint2", "-c", path], "tint2")
        wait_until(self._tray_owned, "tint2 to own the tray's selection")

    def _stop_hosts(self):
        if self.tint2 is not None:
            _stop(self.tint2)
            self.tint2 = None

    def _tray_owned(self):
        if self.tint2.poll() is not None:
            raise HarnessError(f"tint2 ended ({self.tint2.returncode})")
        d = self.x()
        owner = d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0"))
        return owner not in (0, None) and getattr(owner, "id", owner) != 0

    def tray_window(self):
        """The X window that owns the tray's selection (tint2's)."""
        d = self.x()
        return d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0"))

    def tray_icons(self):
        """[(x, y, width, height)] on the screen of the icons docked in tint2: the
        windows of Wine's tray host (explorer.exe) that tint2 has embedded, each
        where tint2 shows it (the child of tint2's panel that holds it: Wine
        places its own window inside that one as if on the root)."""
        d = self.x()
        root = d.screen().root
        icons = []

        def box(window):
            geometry = window.get_geometry()
            at = root.translate_coords(window, 0, 0)
            return (at.x, at.y, geometry.width, geometry.height)

        def holds_icon(window):
            cls = window.get_wm_class()
            if cls and cls[0] == "explorer.exe":
                return window.get_attributes().map_state == X.IsViewable
            return any(holds_icon(child) for child in window.query_tree().children)

        def walk(window):
            cls = window.get_wm_class()
            children = window.query_tree().children
            if cls and cls[0] == "tint2":
                for slot in children:
                    if (slot.get_attributes().map_state == X.IsViewable
                            and holds_icon(slot)):
                        icons.append(box(slot))
                return
            for child in children:
                walk(child)

        try:
            walk(root)
        except Exception:  # a window went meanwhile: none counted this time
            return []
        return sorted(icons)

    def wait_for_tray_icons(self, count, timeout=TIMEOUT):
        """Waits until exactly count icons are docked in tint2, and returns them."""
        seen = []

        def counted():
            seen[:] = self.tray_icons()
            return len(seen) == count
        wait_until(counted, f"{count} icons in the tray", timeout, step=0.2)
        return list(seen)

    def click_tray_icon(self, icon, button=1, double=False):
        x, y, width, height = icon
        self.xtool("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
        self.xtool("xdotool", "click", *(["--repeat", "2"] if double else []), str(button))

    def tray_tip(self, icon, timeout=TIMEOUT):
        """The tip the icon shows when the pointer rests on it: the text of Wine's
        visible tooltip window, read through the probe."""
        x, y, width, height = icon
        # From elsewhere onto the icon, so that the tooltip starts again.
        self.xtool("xdotool", "mousemove", "0", "0")
        self.xtool("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))

        def shown():
            for _pid, visible, cls, title in self.windows().values():
                if cls == "tooltips_class32" and visible and title:
                    return title
            return None
        try:
            return wait_until(shown, "the tray icon's tip", timeout, step=0.2)
        except TimeoutError:
            raise TimeoutError(f"no tip shown; the windows: {self.windows()}") from None

    def screen_picture(self, box):
        """The screen's pixels in box (left, top, width, height), read from the X
        server's root window (no compositor: the framebuffer as shown)."""
        x, y, width, height = box
        d = self.x()
        d.sync()
        image = d.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        formats = {f.depth: f for f in d.display.info.pixmap_formats}
        bpp = formats[image.depth].bits_per_pixel
        if image.depth != 24 or bpp != 32 or d.display.info.image_byte_order != X.LSBFirst:
            raise HarnessError(f"a screen of depth {image.depth} at {bpp} bits a pixel")
        data = image.data
        stride = len(data) // height
        rows = []
        for row in range(height):
            line = data[row * stride:row * stride + 4 * width]
            # Little-endian BGRX to RGB.
            rgb = bytearray(3 * width)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(bytes(rgb))
        return ScreenPicture(width, height, rows)

    def box(self, *probe_args):
        """A box (left, top, width, height) the probe reads: rect WINDOW [ID] or client WINDOW."""
        _, lines = self.probe(*probe_args)
        return tuple(int(v) for v in lines[0].split())

    def syscolor(self, index):
        """A system colour (GetSysColor) as rrggbb."""
        return self.probe("syscolor", str(index))[1][0]

    def balloons(self):
        """The texts of the balloons the notification area shows now."""
        return self.probe("balloons")[1]

    # ----- Wine -----

    def wine_env(self, extra=None):
        env = self.base_env()
        env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": WINE_OVERRIDES,
        })
        arch = os.environ.get("WINEARCH")
        if arch:
            env["WINEARCH"] = arch
        env.update(extra or {})
        return env

    def wine(self, *argv, extra_env=None, timeout=TIMEOUT, check=True):
        """Runs a Windows program to its end; returns (exit status, stdout). Its
        output goes through files: the wineserver and Wine's own processes that
        a program may start outlive it, and would hold a pipe open."""
        with tempfile.TemporaryFile(dir=self.root_dir) as out, \
                tempfile.TemporaryFile(dir=self.root_dir) as err:
            res = subprocess.run(["wine", *argv], env=self.wine_env(extra_env),
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 timeout=timeout)
            out.seek(0)
            err.seek(0)
            text = out.read().decode("utf-8", "replace").replace("\r\n", "\n")
            said = err.read().decode("utf-8", "replace").strip()
        if check and res.returncode != 0:
            raise HarnessError(f"wine {' '.join(argv)} failed ({res.returncode}): {said}")
        return res.returncode, text

    def launch_windows(self, argv, extra_env=None):
        """Starts a Windows program under Wine on this desktop and keeps it as an app."""
        env = self.wine_env(extra_env)
        name = os.path.basename(argv[0])
        path = os.path.join(self.root_dir, f"{name}-{len(self.apps) + 1}.stderr")
        from programs import App
        app = App(["wine", *argv], env, path, self.root_dir)
        self.apps.append(app)
        return app

    def probe(self, *args, check=True):
        """The probe's output lines for a command (see probe.cpp)."""
        status, out = self.wine(self.probe_exe, *args, check=False)
        if check and status != 0:
            raise HarnessError(f"probe {' '.join(args)} failed ({status})")
        return status, out.splitlines()

    def windows(self):
        """{handle: (pid, visible, class, title)} of the top-level windows Wine has."""
        _, lines = self.probe("list")
        found = {}
        for line in lines:
            parts = line.split(" ", 4)
            if len(parts) >= 4:
                found[parts[0]] = (parts[1], parts[2] == "1", parts[3],
                                   parts[4] if len(parts) > 4 else "")
        return found

    def wait_for_window(self, spec, timeout=TIMEOUT):
        """Waits for a top-level window (class=NAME or title=TEXT) to exist."""
        return wait_until(lambda: self.probe("text", spec, check=False)[0] == 0,
                          f"a window {spec}", timeout, step=0.2)

    def text(self, spec, control=None):
        args = ["text", spec] + ([str(control)] if control is not None else [])
        status, lines = self.probe(*args, check=False)
        if status != 0:
            return None
        return "\n".join(lines).replace("\\r\\n", "\n").replace("\\n", "\n").replace("\\\\", "\\")

    def wait_for_text(self, spec, control, predicate, what, timeout=TIMEOUT):
        def seen():
            text = self.text(spec, control)
            return text if text is not None and predicate(text) else None
        return wait_until(seen, what, timeout, step=0.2)

    def reg_query(self, key, value=None):
        """`wine reg query` of a key (or one value): {name: (type, data)}, None when absent."""
        args = ["reg", "query", key] + (["/v", value] if value else [])
        status, out = self.wine(*args, check=False)
        if status != 0:
            return None
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return values

    def expand(self, text):
        """A text with the Windows environment's %VARIABLES% expanded, as cmd sees it."""
        return self.wine("cmd", "/c", "echo " + text)[1].strip()

    def unix_path(self, path):
        """Where a Windows path is in this machine's file system."""
        with tempfile.TemporaryFile(dir=self.root_dir) as out:
            subprocess.run(["winepath", "-u", path], env=self.wine_env(),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           timeout=TIMEOUT, check=True)
            out.seek(0)
            return out.read().decode("utf-8").strip()

    def _end_wine(self):
        if not self.prefix or not os.path.isdir(self.prefix):
            return
        env = self.wine_env() if self.display else dict(os.environ, WINEPREFIX=self.prefix)
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=TIMEOUT)
        subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
