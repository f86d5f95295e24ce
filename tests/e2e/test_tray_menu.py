#!/usr/bin/python3
"""The tray icon's popup menu as a user works it: where it opens, its items in order
chosen with the keyboard, each known by what it does, the way back from the tray, and
the same menu on the main window's background.

    /usr/bin/python3 test_tray_menu.py --binary build/src/shell/qt/tevrin [unittest options]

TEVRIN_SCREENSHOTS=1 also refreshes docs/screenshots/tray-menu.png.
"""

import os
import unittest

from e2e_common import BANNER, SOURCE_DIR, TITLE, binary_and_argv, crash_lines, menu_steps
from harness import Desktop, read_reg, write_reg

BINARY = os.environ.get("TEVRIN_BINARY")

ABOUT_TITLE = "Quillon - About"
KEY = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin"
OPTION = KEY + "\\Option"
POSITION = KEY + "\\Position"

# The menu from the top: how many Down presses reach each item.
SHOW_WINDOW, START_MINIMIZED, LOAD_ON_STARTUP, AUTO_DISCONNECT, TEVRIN, ABOUT, EXIT = (
    menu_steps(caption) for caption in ("Show Window", "Start Minimized", "Load on Startup",
                                        "Auto Disconnect", "Tevrin...", "About Tevrin", "Exit..."))

# Client places of the main window's controls: (x, y, width, height).
CHECK_BOX = (13, 46, 164, 15)
ENABLE_BUTTON = (402, 126, 100, 22)
LOG = (11, 168, 492, 102)
# A spot of the window's background that no control covers.
BACKGROUND = (480, 60)

# The tray host along the screen's top edge, from its left end.
TOP_LEFT_TRAYER = ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
                   "--width", "200", "--height", "26"]


def autostart_entry(desk):
    return os.path.join(desk.profile.config, "autostart", "Tevrin.desktop")


class TrayCase(unittest.TestCase):
    def desktop(self, trayer=None):
        desk = Desktop(tray=True)
        if trayer:
            desk.TRAYER = trayer
        return self.enterContext(desk)

    def start(self, desk, shown=True):
        return desk.launch_ready([BINARY], TITLE, BANNER, shown=shown)

    def choose(self, desk, icon, steps, pid):
        desk.choose(desk.open_tray_menu(icon, pid=pid), steps)

    def exit_program(self, desk, app, icon):
        self.choose(desk, icon, EXIT, app.pid)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertEqual(crash_lines(app.stderr()), [], app.stderr())
        return read_reg(desk.profile.hive)

    def assertComesBack(self, desk, win, place=(50, 50)):
        """The window is up in its normal state, listed in the taskbar, in front, and
        its frame where the settings put it (50, 50 when none were stored)."""
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown")
        desk.sync(win)
        self.assertEqual(desk.wm_state(win), "Normal")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", desk.net_wm_state(win))
        self.assertTrue(desk.in_taskbar(win))
        desk.wait_until(lambda: desk.active_window() == win, "the window in front")
        self.assertEqual(desk.geometry(desk.frame(win))[:2], place)


class MenuPlacementTest(TrayCase):
    # Where the tray sits, and where the menu must then be, given the pointer.
    PLACES = [
        # Room below and to the right: the menu's top left corner is at the pointer.
        ("tray at the top left", TOP_LEFT_TRAYER,
         lambda menu, px, py, sw, sh: menu[:2] == (px, py)),
        # In the screen's corner the menu goes up from the pointer, kept on the screen.
        ("tray at the bottom right", None,
         lambda menu, px, py, sw, sh: (menu[1] + menu[3] == py
                                       and menu[0] <= px < menu[0] + menu[2] <= sw)),
    ]

    def test_right_button_opens_the_menu_at_the_mouse(self):
        for name, trayer, at_mouse in self.PLACES:
            with self.subTest(name):
                desk = self.desktop(trayer)
                app, win, icon = self.start(desk)
                screen_w, screen_h = desk.geometry(desk.root_window())[2:]

                # A left click does nothing.
                desk.click(icon, 4, 4)
                desk.sync(win)
                self.assertEqual(desk.popups(pid=app.pid), [])
                self.assertEqual(desk.presence(win), "shown")

                menu = desk.open_menu(icon, 16, 16, pid=app.pid)
                px, py = desk.pointer()
                geometry = desk.geometry(menu)
                self.assertTrue(at_mouse(geometry, px, py, screen_w, screen_h),
                                f"menu at {geometry}, pointer at {px}, {py}")
                self.assertEqual(desk.popups(pid=app.pid), [menu], "one menu")
                if trayer is None and os.environ.get("TEVRIN_SCREENSHOTS") == "1":
                    self.keep_screenshot(desk, geometry, screen_w, screen_h)

                # Clicking elsewhere closes it, and chooses nothing.
                desk.click(desk.root_window(), screen_w // 2 + 200, screen_h // 3)
                desk.wait_until(lambda: desk.map_state(menu) != "IsViewable", "the menu closed")
                desk.sync(win)
                self.assertEqual(desk.presence(win), "shown")
                self.assertTrue(app.running())

    @staticmethod
    def keep_screenshot(desk, menu, screen_w, screen_h):
        left, top = menu[0] - 8, menu[1] - 8
        target = os.path.join(SOURCE_DIR, "docs", "screenshots", "tray-menu.png")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        desk.screenshot_area(target, left, top, screen_w - left, screen_h - top)


class KeyboardWalkTest(TrayCase):
    # The items below "Show Window", each with what it changes on the screen or on disk.
    # "Start Minimized" changes nothing now: its mark is seen in the saved settings.
    STEPS = [
        ("Start Minimized", START_MINIMIZED, set()),
        ("Load on Startup", LOAD_ON_STARTUP, {"autostart entry"}),
        ("Auto Disconnect", AUTO_DISCONNECT, {"check box"}),
        ("Tevrin...", TEVRIN, {"Enable button", "tray icon"}),
        ("About Tevrin", ABOUT, {"About window"}),
    ]
    MARKS = {"StartMinimized": 1, "LoadOnStartup": 1, "HangUp": 1, "Tevrin": 1}

    def test_items_in_order_each_doing_its_own(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")

        self.choose(desk, icon, SHOW_WINDOW, app.pid)
        self.assertComesBack(desk, win)
        # A focused button is drawn otherwise once its window is no longer active
        # (the About window takes that): the focus goes to the log, which is not watched.
        desk.click(win, LOG[0] + 40, LOG[1] + 40)
        # Up out of the way of the About window, which would cover the Enable button.
        desk.xtool("xdotool", "windowmove", "--sync", str(win), "50", "0")
        desk.sync(win)

        icon_size = desk.geometry(icon)[2:]
        watched = {
            "window": lambda: desk.presence(win),
            "autostart entry": lambda: os.path.exists(autostart_entry(desk)),
            "check box": lambda: desk.pixels(win, *CHECK_BOX),
            "Enable button": lambda: desk.pixels(win, *ENABLE_BUTTON),
            "tray icon": lambda: desk.pixels(icon, 0, 0, *icon_size),
            "About window": lambda: desk.windows_titled(ABOUT_TITLE, pid=app.pid),
        }
        for caption, steps, changes in self.STEPS:
            before = {name: look() for name, look in watched.items()}
            self.choose(desk, icon, steps, app.pid)
            if "About window" in changes:
                desk.wait_for_window(ABOUT_TITLE, pid=app.pid)
            desk.sync(win)
            changed = {name for name, look in watched.items() if look() != before[name]}
            self.assertEqual(changed, changes, caption)

        hive = self.exit_program(desk, app, icon)
        self.assertIsNotNone(hive, "Exit... saved nothing")
        self.assertEqual({name: hive.get(OPTION, {}).get(name) for name in self.MARKS},
                         self.MARKS)
        self.assertEqual(desk.tray_icons(pid=app.pid), [])


class ShowWindowTest(TrayCase):
    # Ways back from the tray.
    BACK = [
        ("Show Window", lambda self, desk, app, win, icon:
            self.choose(desk, icon, SHOW_WINDOW, app.pid)),
        ("double-click", lambda self, desk, app, win, icon: desk.double_click(icon)),
    ]

    def test_minimised_window_comes_back_normal(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        for name, back in self.BACK:
            with self.subTest(name):
                desk.minimize(win)
                desk.wait_until(lambda: desk.presence(win) == "withdrawn",
                                "the window in the tray")
                back(self, desk, app, win, icon)
                self.assertComesBack(desk, win)

    # How the window comes up races with the window manager; a few rounds each.
    ROUNDS = 3

    def test_window_of_a_minimised_start_comes_back_normal(self):
        desk = self.desktop()
        stored = {POSITION: {"MainTop": 90, "MainLeft": 120}, OPTION: {"StartMinimized": 1}}
        for name, back in self.BACK:
            for round_ in range(self.ROUNDS):
                with self.subTest(name, round=round_):
                    write_reg(desk.profile.hive, stored)
                    app, _, icon = self.start(desk, shown=False)
                    try:
                        self.assertEqual(desk.windows_titled(TITLE), [])
                        mark = desk.maps_mark()
                        back(self, desk, app, None, icon)
                        desk.wait_until(lambda: desk.managed_maps_since(mark),
                                        "the window manager to map the window")
                        win = self.main_window(desk, app)
                        self.assertEqual(desk.settled_presence(win), "shown",
                                         "the window went back into the tray")
                        self.assertComesBack(desk, win, place=(120, 90))
                    finally:
                        app.stop()

    @staticmethod
    def main_window(desk, app):
        """The program's main window, shown or not: its window of the main window's
        size (Qt's group leader carries the title too)."""
        for win in desk.search("--pid", str(app.pid), "--name", "^" + TITLE + "$"):
            if desk.geometry(win)[2:] == (515, 396):
                return win
        raise AssertionError("the program has no main window")

    def test_shown_window_comes_to_the_front(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        self.choose(desk, icon, ABOUT, app.pid)
        about = desk.wait_for_window(ABOUT_TITLE, pid=app.pid)
        desk.wait_until(lambda: desk.active_window() == about, "the About window in front")
        self.choose(desk, icon, SHOW_WINDOW, app.pid)
        self.assertComesBack(desk, win)


class ContextMenuTest(TrayCase):
    def test_window_background_opens_the_tray_menu(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        tray_menu = desk.open_tray_menu(icon, pid=app.pid)
        size = desk.geometry(tray_menu)[2:]
        picture = desk.pixels(tray_menu, 0, 0, *size)
        desk.key("Escape")
        desk.wait_until(lambda: desk.map_state(tray_menu) != "IsViewable", "the menu closed")

        menu = desk.open_menu(win, *BACKGROUND, pid=app.pid)
        geometry = desk.geometry(menu)
        self.assertEqual(geometry[:2], desk.pointer(), "the menu opens at the mouse")
        # The same items, texts, marks and default item: the same picture.
        self.assertEqual(geometry[2:], size)
        self.assertTrue(desk.pixels(menu, 0, 0, *size) == picture,
                        "the window's menu looks other than the tray's")

        desk.choose(menu, LOAD_ON_STARTUP)
        desk.wait_until(lambda: os.path.exists(autostart_entry(desk)), "the autostart entry")
        self.assertTrue(app.running())


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
