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

The desktop is built from one module per concern: xsession (Xvfb, openbox, the
session bus, programs, Xlib ordering), xwindows (reading and acting on windows),
tray (tray hosts, tray icons, menus), notifications (dunst), a11y and xclipboard; programs and regfile
hold what a test uses without a desktop. A test imports any of their public
names from here.
"""

from a11y import Accessibility
from notifications import Notifications
from programs import (LOG_PREFIX, POLL_STEP, STAMPED, TIMEOUT, App, HarnessError, Profile,
                      _stop, wait_until)
from regfile import REG_HEADER, read_reg, write_reg
from tray import IconWatch, TrayHosts
from xclipboard import Clipboard
from xsession import XSession
from xwindows import Windows

__all__ = ["LOG_PREFIX", "POLL_STEP", "REG_HEADER", "STAMPED", "TIMEOUT", "App", "Desktop",
           "HarnessError", "IconWatch", "Profile", "_stop", "read_reg", "wait_until",
           "write_reg"]


class Desktop(TrayHosts, Notifications, Accessibility, Clipboard, Windows, XSession):
    """Xvfb + openbox (+ trayer) in a fresh temporary folder; see the module text."""

    def __init__(self, tray=True, screen="1024x768x24", accessibility=False, panel=False,
                 bus=False, bus_services=True):
        # panel: a D-Bus (StatusNotifierItem) host, xfce4-panel with its status tray
        # (True), or the panel named ("xfce4-panel", "lxqt-panel").
        # bus_services=False: a session bus that starts no service on request.
        super().__init__(screen=screen, accessibility=accessibility, bus=bus or panel,
                         bus_services=bus_services)
        self.want_tray = tray
        self.want_panel = panel
        self.panel = self.trayer = None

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
