"""Tray hosts on a desktop (trayer for XEmbed; xfce4-panel or lxqt-panel for
StatusNotifierItem), the icons docked in them, the tips they show and the menus a
program opens."""

import os
import re
import select
import time

from Xlib import X
from Xlib import display as xdisplay

from programs import TIMEOUT, HarnessError, _stop, wait_until


class TrayHosts:
    """The tray hosts of an XSession: started with it when asked for (want_tray,
    want_panel), ended before its window manager."""

    TRAYER = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
              "--width", "200", "--height", "26"]

    def _start_hosts(self):
        super()._start_hosts()
        if self.want_tray:
            self.start_tray()
        if self.want_panel:
            self.start_panel()

    def _stop_hosts(self):
        for name in ("panel", "trayer"):
            proc = getattr(self, name)
            if proc is not None:
                _stop(proc)
                setattr(self, name, None)
        super()._stop_hosts()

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

    # The panels that host StatusNotifierItems: on GTK and on Qt. For each, the
    # class of the window that spans the screen and of the windows its tips show in
    # (xfce4-panel runs its tray in a wrapper process of its own).
    PANELS = {
        "xfce4-panel": {"window": "xfce4-panel", "tips": "wrapper-2.0"},
        "lxqt-panel": {"window": "lxqt-panel", "tips": "lxqt-panel"},
    }

    LXQT_PANEL_CONFIG = """[General]
__userfile__=true

[panel1]
plugins=statusnotifier
position=Top
desktop=0

[statusnotifier]
type=statusnotifier
"""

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

    def panel_kind(self):
        """Which panel start_panel starts: xfce4-panel unless the desktop names another."""
        return self.want_panel if self.want_panel in self.PANELS else "xfce4-panel"

    def start_panel(self, icon_size=16):
        """Starts the panel (xfce4-panel, or lxqt-panel) along the screen's top edge with
        only its status tray in it, and waits until the tray is the bus's
        StatusNotifierItem host."""
        if self.panel is not None:
            raise HarnessError("a panel is already running")
        if not self.bus_address:
            raise HarnessError("a panel needs the desktop's session bus")
        kind = self.panel_kind()
        if kind == "lxqt-panel":
            folder = os.path.join(self.profile.config, "lxqt")
            os.makedirs(folder, mode=0o700, exist_ok=True)
            with open(os.path.join(folder, "panel.conf"), "w", encoding="utf-8") as f:
                f.write(self.LXQT_PANEL_CONFIG)
        else:
            folder = os.path.join(self.profile.config, "xfce4", "xfconf", "xfce-perchannel-xml")
            os.makedirs(folder, mode=0o700, exist_ok=True)
            with open(os.path.join(folder, "xfce4-panel.xml"), "w", encoding="utf-8") as f:
                f.write(self.PANEL_CONFIG.format(size=icon_size + 10, icon_size=icon_size))
        self.panel = self._spawn([kind], kind)
        wait_until(self.status_notifier_host, f"{kind} to host status notifier items")

    def stop_panel(self):
        if self.panel is not None:
            _stop(self.panel)
            self.panel = None
        wait_until(lambda: not self.status_notifier_host(), "the status notifier watcher to go")

    def status_notifier_host(self):
        """True when the session bus has a StatusNotifierWatcher with a host registered."""
        if self.panel is not None and self.panel.poll() is not None:
            raise HarnessError(f"{self.panel_kind()} ended ({self.panel.returncode})")
        out = self.xtool("gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                         "--object-path", "/StatusNotifierWatcher", "--method",
                         "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                         "IsStatusNotifierHostRegistered", check=False)
        return "true" in out

    def panel_window(self):
        kind = self.panel_kind()
        wins = self.search("--onlyvisible", "--classname", f"^{self.PANELS[kind]['window']}$")
        for win in wins:
            if self.geometry(win)[2] == self.geometry(self.root_window())[2]:
                return win
        raise HarnessError(f"no {kind} window spans the screen")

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

    def panel_tips(self):
        """The panel's tip windows on the screen."""
        return self.popups(classname=self.PANELS[self.panel_kind()]["tips"])

    def panel_tip(self, x, y):
        """Rests the pointer on (x, y) of the screen until the panel shows its tip
        there, and returns the tip window's geometry (x, y, width, height). The pointer
        first leaves the panel and its tip goes, so the tip is one shown anew."""
        self.xtool("xdotool", "mousemove", "--sync", str(x), str(y + 300))
        wait_until(lambda: not self.panel_tips(), "the panel's tip to go")
        # Two steps: a tip comes for the pointer's motion over the icon.
        self.xtool("xdotool", "mousemove", "--sync", str(x - 1), str(y))
        self.xtool("xdotool", "mousemove", "--sync", str(x), str(y))
        tip = wait_until(lambda: (self.panel_tips() or [None])[-1], "the panel's tip")
        # A tip may grow once its text is laid out; read it when it has settled.
        last = []

        def settled():
            now = self.geometry(tip)
            if last and last[-1] == now:
                return now
            last.append(now)
            return None

        return wait_until(settled, "the tip's size to settle")

    # ----- icons and menus -----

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
