#!/usr/bin/python3
"""The program on a D-Bus tray: xfce4-panel's status tray, a real StatusNotifierItem
host, shows its icon; a click on it and the menu the host reads over D-Bus work as
the XEmbed tray's double-click and menu do; a panel that starts after the program
still gets the icon; xfce4-panel and lxqt-panel show a tip with markup in it as it
stands; a change of state tells the host once.

    /usr/bin/python3 test_status_notifier.py --binary build/src/shell/qt/tevrin [unittest options]
"""

import os
import unittest

from e2e_common import BANNER, TITLE, binary_and_argv, crash_lines
from harness import Desktop, _stop, read_reg, write_reg
from sni import GLib, SessionBus

BINARY = os.environ.get("TEVRIN_BINARY")
SNI_WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")

ABOUT_TITLE = "Quillon - About"
OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
# Icon 0 (keep-alive off): the dark green ball and its red X.
ICON_COLOURS = (0x008000, 0xFF0000)
# The menu as the host reads it: label, kind, check mark (None: not a check item).
MENU = [
    ("Show Window", "standard", None),
    ("Traffic...", "standard", None),
    ("Start Minimized", "standard", 0),
    ("Load on Startup", "standard", 0),
    ("Auto Disconnect", "standard", 1),
    ("Tevrin...", "standard", 0),
    ("Notify", "standard", 0),
    (None, "separator", None),
    ("About Tevrin", "standard", None),
    (None, "separator", None),
    ("Exit...", "standard", None),
]


class StatusNotifierCase(unittest.TestCase):
    def desktop(self, panel=True):
        desk = self.enterContext(Desktop(tray=False, panel=panel, bus=True))
        self.bus = SessionBus(desk.bus_address)
        return desk

    def start(self, desk):
        app = desk.launch([BINARY])
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(win)
        return app, win

    def wait_for_panel_icon(self, desk):
        return desk.wait_until(lambda: desk.panel_spots(ICON_COLOURS), "the icon on the panel")

    def assertShown(self, desk, win):
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown")
        desk.sync(win)
        # The window manager marks the state once it has mapped the frame, a moment later.
        desk.wait_until(lambda: desk.wm_state(win) == "Normal", "WM_STATE Normal")
        self.assertTrue(desk.in_taskbar(win))

    def to_tray(self, desk, win):
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")


class PanelIconTest(StatusNotifierCase):
    def test_icon_name_and_plain_tip(self):
        desk = self.desktop()
        app, win = self.start(desk)
        item = self.bus.wait_for_item(app.pid)
        self.wait_for_panel_icon(desk)
        self.assertEqual(item.prop("Title"), "Tevrin")
        self.assertEqual(desk.title(win), TITLE, "the window's title is its own")
        self.assertEqual(item.tooltip_title(), "Tevrin - Disable")
        self.assertEqual(item.icon_sizes(), [(16, 16), (22, 22), (24, 24), (32, 32), (48, 48)])

    def test_left_click_on_the_icon_shows_the_window(self):
        desk = self.desktop()
        app, win = self.start(desk)
        self.bus.wait_for_item(app.pid)
        x, y, w, h = self.wait_for_panel_icon(desk)
        for round_ in range(2):
            with self.subTest(round=round_):
                self.to_tray(desk, win)
                # One click of the left button: the host sends Activate.
                desk.click(desk.root_window(), x + w // 2, y + h // 2)
                self.assertShown(desk, win)
        self.assertTrue(app.running())

    def test_context_menu_request_pops_the_menu_up_at_the_pointer(self):
        desk = self.desktop()
        app, win = self.start(desk)
        item = self.bus.wait_for_item(app.pid)
        desk.xtool("xdotool", "mousemove", "--sync", "300", "200")
        item.context_menu(300, 200)
        menu = desk.wait_for_popup(pid=app.pid)
        self.assertEqual(desk.geometry(menu)[:2], (300, 200))
        self.assertEqual(desk.popups(pid=app.pid), [menu], "one menu")
        # Its first item is "Show Window".
        self.to_tray(desk, win)
        item.context_menu(300, 200)
        desk.choose(desk.wait_for_popup(pid=app.pid), 1)
        self.assertShown(desk, win)


class ItemSignalsTest(StatusNotifierCase):
    def test_a_change_of_state_sends_one_new_icon_and_one_new_tip(self):
        desk = self.desktop()
        app, _win = self.start(desk)
        item = self.bus.wait_for_item(app.pid)
        menu = item.menu()
        # Keep-alive on, then off: each sets the tip, then shows its status icon.
        for tip in ("Tevrin - Enable", "Tevrin - Disable"):
            with self.subTest(tip):
                item.settle()
                item.signals.clear()
                menu.click(menu.find("Tevrin...")["id"])
                desk.wait_until(lambda: item.tooltip_title() == tip, f"the tip {tip!r}")
                item.settle()
                self.assertEqual(sorted(item.signals), ["NewIcon", "NewToolTip"])


class TipMarkupTest(StatusNotifierCase):
    # A window length that is no number ends its handler in an exception whose text,
    # in the tip, carries it; "<br>" is a line break to a host that reads markup
    # into the tip.
    MARKUP = "8<br>9"
    EDIT_INTERVAL = (428 + 15, 10 + 9)  # the middle of the window length's box

    def test_markup_in_the_tip_shows_as_it_stands(self):
        for panel in ("xfce4-panel", "lxqt-panel"):
            with self.subTest(panel):
                desk = self.desktop(panel=panel)
                app, win = self.start(desk)
                item = self.bus.wait_for_item(app.pid)
                x, y, w, h = self.wait_for_panel_icon(desk)
                self.assertEqual(item.tooltip_title(), "Tevrin - Disable")
                plain_tip = desk.panel_tip(x + w // 2, y + h // 2)

                desk.click(win, *self.EDIT_INTERVAL)
                desk.key("ctrl+a")
                desk.type_text(self.MARKUP)
                exception = f"Exception '{self.MARKUP}' is not a valid integer value"
                desk.wait_until(lambda: item.tooltip_text().endswith(exception),
                                "the exception in the tip")
                markup_tip = desk.panel_tip(x + w // 2, y + h // 2)
                # The markup's text on one line, as the plain tip's, and longer.
                self.assertEqual(markup_tip[3], plain_tip[3], (markup_tip, plain_tip))
                self.assertGreater(markup_tip[2], plain_tip[2], (markup_tip, plain_tip))
                app.stop()
                desk.close()


class DBusMenuTest(StatusNotifierCase):
    def test_items_marks_and_commands(self):
        desk = self.desktop()
        write_reg(desk.profile.hive, {OPTION: {"HangUp": 1}})
        app, win = self.start(desk)
        menu = self.bus.wait_for_item(app.pid).menu()
        shown = [(e.get("label") if e.get("type") != "separator" else None,
                  e.get("type", "standard"),
                  e.get("toggle-state") if e.get("toggle-type") == "checkmark" else None)
                 for e in menu.layout()]
        self.assertEqual(shown, MENU)

        # "Show Window" brings the window back from the tray.
        self.to_tray(desk, win)
        menu.click(menu.find("Show Window")["id"])
        self.assertShown(desk, win)

        # A switch flips its mark, and the host hears of it once.
        for label in ("Auto Disconnect", "Tevrin...", "Start Minimized", "Notify"):
            with self.subTest(label):
                entry = menu.find(label)
                menu.updates.clear()
                menu.click(entry["id"])
                desk.wait_until(lambda: menu.find(label)["toggle-state"] != entry["toggle-state"],
                                f"the mark of {label!r} to flip")
                menu.settle()
                marks = [props["toggle-state"] for item_id, props in menu.updates
                         if item_id == entry["id"] and "toggle-state" in props]
                self.assertEqual(marks, [1 - entry["toggle-state"]])

        menu.click(menu.find("About Tevrin")["id"])
        desk.wait_for_window(ABOUT_TITLE, pid=app.pid)
        menu.click(menu.find("Traffic...")["id"])
        desk.wait_for_window("Tevrin - Traffic", pid=app.pid)

        menu.click(menu.find("Exit...")["id"])
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())
        saved = read_reg(desk.profile.hive)[OPTION]
        self.assertEqual((saved["HangUp"], saved["Tevrin"], saved["StartMinimized"],
                          saved["Notify"]), (0, 1, 1, 1))


class LatePanelTest(StatusNotifierCase):
    # How the window was put away while there was no tray, and where it must be once
    # the tray comes: in it only when its absence alone kept the window out.
    CASES = [
        ("close box", lambda desk, win: desk.request_close(win), "withdrawn"),
        ("minimise box", lambda desk, win: desk.minimize(win), "iconic"),
    ]

    def test_panel_started_after_the_program_gets_the_icon(self):
        for name, put_away, after in self.CASES:
            with self.subTest(name):
                desk = self.desktop(panel=False)
                app, win = self.start(desk)
                put_away(desk, win)
                desk.wait_until(lambda: desk.presence(win) == "iconic", "the window iconified")
                self.assertIsNone(self.bus.item_of(app.pid))

                desk.start_panel()
                item = self.bus.wait_for_item(app.pid)
                self.wait_for_panel_icon(desk)
                self.assertEqual(item.tooltip_title(), "Tevrin - Disable")
                desk.sync(win)
                self.assertEqual(desk.settled_presence(win), after)

                item.activate(5, 5)
                self.assertShown(desk, win)
                # From now on the tray rules: the close box hides the window in it.
                self.to_tray(desk, win)
                self.assertTrue(app.running())
                app.stop()
                desk.close()


class PanelGoneTest(StatusNotifierCase):
    def test_panel_going_away_while_the_window_is_in_its_tray(self):
        desk = self.desktop()
        app, win = self.start(desk)
        self.bus.wait_for_item(app.pid)
        self.wait_for_panel_icon(desk)
        self.to_tray(desk, win)

        desk.stop_panel()
        # With no tray left the window is iconified where a taskbar reaches it.
        desk.wait_until(lambda: desk.wm_state(win) == "Iconic", "WM_STATE Iconic")
        self.assertEqual(desk.settled_presence(win), "iconic")
        self.assertTrue(desk.in_taskbar(win))

        # The panel coming back gets the icon, and the window goes back into it.
        desk.start_panel()
        item = self.bus.wait_for_item(app.pid)
        self.wait_for_panel_icon(desk)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
        item.activate(5, 5)
        self.assertShown(desk, win)
        self.to_tray(desk, win)
        self.assertTrue(app.running())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())


class HostGoneTest(StatusNotifierCase):
    # A watcher that stays while the host that shows the icons goes and comes back
    # (plasmashell restarting beside kded's watcher).
    def test_host_leaving_a_watcher_that_stays(self):
        desk = self.desktop(panel=False)
        self.spawn_watcher(desk, "watcher")
        desk.wait_until(lambda: self.bus.call(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", ("org.kde.StatusNotifierWatcher",)))[0],
            "the watcher on the bus")
        host = self.spawn_watcher(desk, "host")
        desk.wait_until(desk.status_notifier_host, "the host registered")
        app, win = self.start(desk)
        self.bus.wait_for_item(app.pid)
        self.to_tray(desk, win)

        _stop(host)
        desk.wait_until(lambda: not desk.status_notifier_host(), "the host gone")
        desk.wait_until(lambda: desk.wm_state(win) == "Iconic", "WM_STATE Iconic")
        self.assertEqual(desk.settled_presence(win), "iconic")
        self.assertTrue(desk.in_taskbar(win))

        self.spawn_watcher(desk, "host")
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
        self.bus.item_of(app.pid).activate(5, 5)
        self.assertShown(desk, win)
        self.assertTrue(app.running())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    def spawn_watcher(self, desk, role):
        proc = desk._spawn(["/usr/bin/python3", SNI_WATCHER, role], f"sni-{role}")
        self.addCleanup(_stop, proc)
        return proc


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
