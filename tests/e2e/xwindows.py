"""What a test reads about the windows on a desktop (through the command-line X
tools and Xlib) and what it does to them, as a user with a mouse and keys would."""

import re

from Xlib import X

from programs import TIMEOUT, wait_until


class Windows:
    """Window queries and actions for an XSession (xtool, x() and sync() come from it)."""

    # ----- reading windows -----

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

    def current_desktop(self):
        """The desktop the user is on (_NET_CURRENT_DESKTOP), counted from 0."""
        m = re.search(r"= (\d+)", self.xtool("xprop", "-root", "_NET_CURRENT_DESKTOP"))
        return int(m.group(1)) if m else None

    def desktop_of(self, win):
        """The desktop win is on (_NET_WM_DESKTOP), or None when unset."""
        m = re.search(r"= (\d+)", self.prop(win, "_NET_WM_DESKTOP"))
        return int(m.group(1)) if m else None

    def switch_desktop(self, number):
        """Goes to another desktop, as a pager or a key binding does; waits until there."""
        self.xtool("wmctrl", "-s", str(number))
        wait_until(lambda: self.current_desktop() == number, f"desktop {number}")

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
        """Visible managed windows whose title is exactly title, or matches the whole
        of it when title is a compiled pattern (written so that xdotool's POSIX
        expressions read it alike: [0-9], not \\d)."""
        pattern = title.pattern if isinstance(title, re.Pattern) else re.escape(title)
        found = []
        for win in self.search("--onlyvisible", "--name", "^(" + pattern + ")$"):
            shown = self.title(win) or ""
            matches = title.fullmatch(shown) if isinstance(title, re.Pattern) else shown == title
            # The tray icon can carry the program's name too; it is never managed.
            if not matches or self.wm_state(win) is None:
                continue
            if pid is not None and self.pid_of(win) != pid:
                continue
            found.append(win)
        return found

    def wait_for_managed_window(self, title, pid=None, timeout=TIMEOUT):
        """A window titled title that the window manager manages, shown or not."""
        def found():
            for win in self.search("--name", "^" + re.escape(title) + "$"):
                if (self.title(win) == title and self.wm_state(win) is not None
                        and (pid is None or self.pid_of(win) == pid)):
                    return win
            return None
        return wait_until(found, f"a managed window titled {title!r}", timeout)

    def wait_for_window(self, title, pid=None, timeout=TIMEOUT):
        return wait_until(lambda: (self.windows_titled(title, pid) or [None])[0],
                          f"a window titled {getattr(title, 'pattern', title)!r}", timeout)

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
