#!/usr/bin/python3
"""The About window as a user meets it: chosen from the tray menu it floats above the
other windows without a taskbar entry, whatever state the main window is in; it is
dragged with the left button only, hides on a double-click or Escape and comes back
where it was.

    /usr/bin/python3 test_about.py --binary build/src/shell/qt/tevrin [unittest options]

TEVRIN_SCREENSHOTS=1 also refreshes docs/screenshots/about.png.
"""

import os
import shutil
import unittest

from e2e_common import BANNER, SOURCE_DIR, TITLE, binary_and_argv, crash_lines, menu_steps
from harness import Desktop, write_reg

BINARY = os.environ.get("TEVRIN_BINARY")

ABOUT_TITLE = "Quillon - About"
ABOUT_SIZE = (500, 350)
OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
# Down presses from the top of the menu to "About Tevrin" (past one separator).
ABOUT_ITEM = menu_steps("About Tevrin")


class AboutCase(unittest.TestCase):
    def desktop(self):
        return self.enterContext(Desktop(tray=True))

    def start(self, desk, shown=True):
        return desk.launch_ready([BINARY], TITLE, BANNER, shown=shown)

    def show_about(self, desk, app, icon):
        desk.choose(desk.open_tray_menu(icon, pid=app.pid), ABOUT_ITEM)
        about = desk.wait_for_window(ABOUT_TITLE, pid=app.pid)
        desk.sync(about)
        return about

    def assertFloatsWithoutTaskbarEntry(self, desk, about):
        self.assertLessEqual({"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"},
                             desk.net_wm_state(about))
        self.assertFalse(desk.in_taskbar(about))
        # Borderless: the window manager gave it no frame of its own.
        self.assertEqual(desk.geometry(desk.frame(about)), desk.geometry(about))
        self.assertEqual(desk.geometry(about)[2:], ABOUT_SIZE)


class ShowTest(AboutCase):
    # Where the main window is when "About Tevrin" is chosen.
    STARTS = [
        ("main window shown", False, lambda desk, win: None),
        ("main window in the tray", False, lambda desk, win: desk.close_window(win)),
        ("started minimised", True, None),
    ]

    def test_floats_above_without_a_taskbar_entry(self):
        for name, minimised, send_away in self.STARTS:
            with self.subTest(name), Desktop(tray=True) as desk:
                if minimised:
                    write_reg(desk.profile.hive, {OPTION: {"StartMinimized": 1}})
                app, win, icon = self.start(desk, shown=not minimised)
                if win is not None:
                    send_away(desk, win)
                    desk.sync(win)
                shown_before = desk.windows_titled(TITLE, pid=app.pid)

                mark = desk.maps_mark()
                about = self.show_about(desk, app, icon)
                self.assertFloatsWithoutTaskbarEntry(desk, about)
                screen_w, screen_h = desk.geometry(desk.root_window())[2:]
                self.assertEqual(desk.geometry(about)[:2], ((screen_w - ABOUT_SIZE[0]) // 2,
                                                            (screen_h - ABOUT_SIZE[1]) // 2),
                                 "centred at its first showing")
                # Nothing else came up, and the main window stays as it was.
                self.assertEqual(desk.managed_maps_since(mark), [desk.frame(about)])
                self.assertEqual(desk.windows_titled(TITLE, pid=app.pid), shown_before)
                self.assertEqual(crash_lines(app.stderr()), [], app.stderr())

    def test_stays_on_top_and_single(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        about = self.show_about(desk, app, icon)

        # Above the main window also when that is activated.
        desk.activate(win)
        stack = desk.stacking()
        self.assertGreater(stack.index(about), stack.index(win), "below the main window")

        # Chosen again: the same one window, in front.
        self.show_about(desk, app, icon)
        self.assertEqual(desk.windows_titled(ABOUT_TITLE, pid=app.pid), [about])
        desk.wait_until(lambda: desk.active_window() == about, "the About window in front")

        # Minimising the main window leaves it on the screen.
        desk.minimize(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
        desk.sync(about)
        self.assertEqual(desk.presence(about), "shown")
        self.assertFloatsWithoutTaskbarEntry(desk, about)


class MouseTest(AboutCase):
    STEP = (10, 6)
    STEPS = 8

    def drag(self, desk, about, button, sign):
        """Presses button on the picture, moves the mouse STEPS times by STEP (times
        sign) and lets go. Returns how far the mouse went."""
        desk.move_pointer(about)
        desk.xtool("xdotool", "mousedown", str(button))
        dx, dy = self.STEP[0] * sign, self.STEP[1] * sign
        for _ in range(self.STEPS):
            # One motion at a time, each seen by the program before the next.
            desk.xtool("xdotool", "mousemove_relative", "--sync", "--", str(dx), str(dy))
            desk.sync(about)
        desk.xtool("xdotool", "mouseup", str(button))
        desk.sync(about)
        return dx * self.STEPS, dy * self.STEPS

    def test_drag_double_click_and_show_again(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        about = self.show_about(desk, app, icon)
        start = desk.geometry(about)[:2]

        # The left button drags it along, once the mouse has gone a little way.
        for sign in (1, -2):
            with self.subTest("left drag", sign=sign):
                before = desk.geometry(about)[:2]
                went = self.drag(desk, about, 1, sign)
                after = desk.geometry(about)[:2]
                moved = (after[0] - before[0], after[1] - before[1])
                for axis in (0, 1):
                    self.assertTrue(abs(went[axis]) / 2 <= abs(moved[axis]) <= abs(went[axis])
                                    and moved[axis] * went[axis] > 0,
                                    f"mouse went {went}, window moved {moved}")
        dragged_to = desk.geometry(about)[:2]
        self.assertNotEqual(dragged_to, start)

        # The right button does not.
        self.drag(desk, about, 3, 1)
        self.assertEqual(desk.geometry(about)[:2], dragged_to, "moved by the right button")

        if os.environ.get("TEVRIN_SCREENSHOTS") == "1":
            target = os.path.join(SOURCE_DIR, "docs", "screenshots", "about.png")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(desk.screenshot(about, os.path.join(desk.root_dir, "about.png")),
                            target)

        # A double-click hides it; the main window stays as it was.
        desk.double_click(about)
        desk.wait_until(lambda: desk.presence(about) == "withdrawn", "the About window hidden")
        desk.sync(win)
        self.assertEqual(desk.presence(win), "shown")
        self.assertTrue(app.running())

        # Shown again it is where it was, not back in the middle.
        self.assertEqual(self.show_about(desk, app, icon), about)
        self.assertEqual(desk.geometry(about)[:2], dragged_to)
        self.assertFloatsWithoutTaskbarEntry(desk, about)


class KeyboardTest(AboutCase):
    def test_escape_hides_it(self):
        desk = self.desktop()
        app, win, icon = self.start(desk)
        about = self.show_about(desk, app, icon)
        desk.wait_until(lambda: desk.active_window() == about, "the About window active")
        desk.key("Escape")
        desk.wait_until(lambda: desk.presence(about) == "withdrawn", "the About window hidden")
        desk.sync(win)
        self.assertEqual(desk.presence(win), "shown")
        self.assertTrue(app.running())
        self.assertEqual(self.show_about(desk, app, icon), about)


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
