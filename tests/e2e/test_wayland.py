#!/usr/bin/python3
"""The program on Wayland: sway on its headless backend, with waybar's tray (a
StatusNotifierItem host) or with no tray at all. The icon shows in the bar, a click
on it and the menu it exports work, the close box and the minimise button of Qt's
own title bar put the window in the tray, and with no tray the close box leaves the
window on the screen.

    /usr/bin/python3 test_wayland.py --binary build/src/shell/qt/tevrin [unittest options]
"""

import os
import unittest

from e2e_common import BANNER, TITLE, binary_and_argv, crash_lines
from harness import read_reg, wait_until
from sni import SessionBus
from test_status_notifier import ABOUT_TITLE, ICON_COLOURS, OPTION
from wayland import WaylandDesktop, missing_tools, protocol_log

BINARY = os.environ.get("TEVRIN_BINARY")
# The minimise button of Qt's own title bar, from the frame's top right corner.
MINIMISE_BUTTON = (-63, 15)


class WaylandCase(unittest.TestCase):
    def setUp(self):
        lacking = missing_tools()
        if lacking:
            self.skipTest("no Wayland desktop here: " + ", ".join(lacking) + " missing")

    def desktop(self, bar=True):
        desk = self.enterContext(WaylandDesktop(bar=bar))
        self.bus = SessionBus(desk.bus_address)
        return desk

    def start(self, desk):
        # The protocol trace tells what the program asked the compositor for.
        app = desk.launch([BINARY], {"WAYLAND_DEBUG": "client"})
        desk.wait_for_view(TITLE, app.pid)
        app.wait_for_log(BANNER)
        return app

    def to_tray(self, desk, app):
        desk.sway(f'[pid={app.pid} title="^{TITLE}$"] kill')  # what the close box sends
        desk.wait_for_no_view(TITLE, app.pid)
        self.assertTrue(app.running())

    def assertEndsCleanly(self, app):
        self.assertEqual(app.wait(), 0, app.stderr()[-3000:])
        self.assertEqual(crash_lines(app.stderr()), [])

    def minimised_requests(self, app):
        return len(protocol_log(app, "xdg_toplevel.set_minimized"))


class WaybarTrayTest(WaylandCase):
    def test_icon_in_the_bar_and_a_click_shows_the_window(self):
        desk = self.desktop()
        app = self.start(desk)
        item = self.bus.wait_for_item(app.pid)
        x, y, w, h = wait_until(lambda: desk.bar_spots(ICON_COLOURS), "the icon in waybar")
        self.assertLessEqual(max(w, h), 16)
        self.assertEqual(item.tooltip_title(), "Tevrin - Disable")
        for round_ in range(2):
            with self.subTest(round=round_):
                self.to_tray(desk, app)
                # What waybar sends for a left click on the icon.
                item.activate(x + w // 2, y + h // 2)
                desk.wait_for_view(TITLE, app.pid)
        self.assertEqual(self.minimised_requests(app), 0, "the close box hides, never minimises")
        app.stop()
        self.assertEqual(crash_lines(app.stderr()), [])

    def test_minimise_button_of_qts_title_bar_goes_to_the_tray(self):
        desk = self.desktop()
        app = self.start(desk)
        item = self.bus.wait_for_item(app.pid)
        pointer = self.enterContext(desk.pointer())
        for round_ in range(2):
            with self.subTest(round=round_):
                # sway draws the title bar itself unless told to leave it to the program.
                desk.sway(f"[pid={app.pid}] border csd")
                frame = wait_until(lambda: (desk.view(TITLE, app.pid) or {}).get("border") == "csd"
                                   and desk.view(TITLE, app.pid)["rect"], "Qt's own title bar")
                x = frame["x"] + frame["width"] + MINIMISE_BUTTON[0]
                y = frame["y"] + MINIMISE_BUTTON[1]
                before = self.minimised_requests(app)
                # Off the window, then onto it: the click waits until the program
                # has heard the pointer come in.
                pointer.move_to(frame["x"] // 2, frame["y"] + frame["height"] // 2)
                entered = len(protocol_log(app, "wl_pointer.enter", sent=False))
                pointer.move_to(x, y)
                wait_until(lambda: len(protocol_log(app, "wl_pointer.enter", sent=False)) > entered,
                           "the pointer over the window")
                pointer.click(x, y)
                desk.wait_for_no_view(TITLE, app.pid)
                self.assertEqual(self.minimised_requests(app), before + 1, "the button was hit")
                self.assertTrue(app.running())
                item.activate(5, 5)
                desk.wait_for_view(TITLE, app.pid)
        app.stop()
        self.assertEqual(crash_lines(app.stderr()), [])

    def test_menu_through_dbus_and_the_about_window(self):
        desk = self.desktop()
        app = self.start(desk)
        menu = self.bus.wait_for_item(app.pid).menu()

        self.to_tray(desk, app)
        menu.click(menu.find("Show Window")["id"])
        desk.wait_for_view(TITLE, app.pid)

        entry = menu.find("Auto Disconnect")
        menu.click(entry["id"])
        wait_until(lambda: menu.find("Auto Disconnect")["toggle-state"] != entry["toggle-state"],
                   "the mark of 'Auto Disconnect' to flip")

        # Over the shown main window the About window is its transient, which
        # taskbars leave out.
        menu.click(menu.find("About Tevrin")["id"])
        desk.wait_for_view(ABOUT_TITLE, app.pid)
        about = {obj for obj, args in protocol_log(app, "xdg_toplevel.set_title")
                 if args == f'"{ABOUT_TITLE}"'}
        parents = [args for obj, args in protocol_log(app, "xdg_toplevel.set_parent")
                   if obj in about and args != "nil"]
        self.assertTrue(parents, "the About window names a parent")
        # The main window going into the tray leaves it on the screen.
        self.to_tray(desk, app)
        self.assertIsNotNone(desk.view(ABOUT_TITLE, app.pid))

        menu.click(menu.find("Exit...")["id"])
        self.assertEndsCleanly(app)
        self.assertEqual(read_reg(desk.profile.hive)[OPTION]["HangUp"], 1 - entry["toggle-state"])


class NoTrayTest(WaylandCase):
    def test_close_box_iconifies_until_a_tray_comes(self):
        desk = self.desktop(bar=False)
        app = self.start(desk)
        desk.sway(f'[pid={app.pid} title="^{TITLE}$"] kill')
        wait_until(lambda: self.minimised_requests(app) == 1, "the window to be minimised")
        # sway keeps no minimised windows: it stays on the screen, never lost.
        self.assertIsNotNone(desk.view(TITLE, app.pid))
        self.assertTrue(app.running())
        self.assertIsNone(self.bus.item_of(app.pid))

        desk.start_bar()
        self.bus.wait_for_item(app.pid)
        wait_until(lambda: desk.bar_spots(ICON_COLOURS), "the icon in waybar")
        # From now on the tray rules: the close box hides the window in it.
        self.to_tray(desk, app)
        self.assertEqual(self.minimised_requests(app), 1)
        app.stop()
        self.assertEqual(crash_lines(app.stderr()), [])


class BarGoneTest(WaylandCase):
    def test_bar_going_away_while_the_window_is_in_its_tray(self):
        desk = self.desktop()
        app = self.start(desk)
        self.bus.wait_for_item(app.pid)
        self.to_tray(desk, app)
        desk.stop_bar()
        # With no tray left the window is put where the user sees it: minimised,
        # which sway does not keep, so on the screen.
        desk.wait_for_view(TITLE, app.pid)
        self.assertGreaterEqual(self.minimised_requests(app), 1)
        desk.start_bar()
        self.bus.wait_for_item(app.pid)
        wait_until(lambda: desk.bar_spots(ICON_COLOURS), "the icon in waybar")
        # From then on the tray rules again: the close box hides the window in it.
        self.to_tray(desk, app)
        app.stop()
        self.assertEqual(crash_lines(app.stderr()), [])


class SecondStartTest(WaylandCase):
    def test_second_start_with_a_launchers_token_brings_the_window_to_the_user(self):
        desk = self.desktop(bar=False)
        app = self.start(desk)
        self.assertEqual(desk.workspace_of(TITLE, app.pid), "1")
        # The user goes to another workspace and starts the program from a launcher
        # there, which hands the new copy a token of the compositor's.
        desk.sway("workspace 2")
        wait_until(lambda: desk.focused_workspace() == "2", "workspace 2 in view")
        token = desk.activation_token()
        second = desk.launch([BINARY], {"XDG_ACTIVATION_TOKEN": token})
        self.assertEqual(second.wait(timeout=10), 0, second.stderr())
        self.assertEqual(second.stderr(), "")
        wait_until(lambda: (desk.view(TITLE, app.pid) or {}).get("focused"),
                   "the window focused")
        self.assertEqual(desk.focused_workspace(), desk.workspace_of(TITLE, app.pid))
        self.assertEqual([args.split(",")[0] for _, args in
                          protocol_log(app, "xdg_activation_v1.activate")], [f'"{token}"'],
                         "activated once, with the token the second copy was given")
        self.assertTrue(app.running())
        app.stop()
        self.assertEqual(crash_lines(app.stderr()), [])


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
