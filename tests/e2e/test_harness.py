#!/usr/bin/python3
"""The end-to-end desktop itself: what the suites rely on in it holds on a busy machine.

    /usr/bin/python3 test_harness.py [unittest options]
"""

import unittest

from Xlib import X, Xatom
from Xlib import display as xdisplay

from e2e_common import LINE_TITLE, parse_args
from harness import Desktop

PROBE = "_TEVRIN_E2E_PROBE"


class XServerTest(unittest.TestCase):
    def test_a_client_leaving_last_does_not_reset_the_server(self):
        # The window manager's readiness check is a short-lived xprop that can be the
        # server's only client before openbox has connected; an X server that resets
        # when its last client leaves takes the display away from under openbox then.
        with Desktop(tray=False) as desk:
            desk.leave_display()
            desk.xtool("xprop", "-root", "-f", PROBE, "8s", "-set", PROBE, "kept")
            # The next client is accepted only after a reset would have been done.
            self.assertIn('"kept"', desk.xtool("xprop", "-root", PROBE, check=False),
                          "the X server reset when its last client left")
            self.assertIsNone(desk.xvfb.poll())


class WindowSearchTest(unittest.TestCase):
    # A pattern for the title finds the windows it matches whole and no other,
    # through xdotool's own expressions as well as Python's.
    TITLES = [
        ("Tevrin", True),
        ("Tevrin - 00:01:02", True),
        ("Tevrin - About", False),
        ("Tevrin - 00:01:0", False),
        ("xTevrin", False),
    ]

    def test_a_title_pattern_finds_what_it_matches_whole(self):
        desk = self.enterContext(Desktop(tray=False))
        client = xdisplay.Display(desk.display)
        self.addCleanup(client.close)
        utf8 = client.intern_atom("UTF8_STRING")
        net_name = client.intern_atom("_NET_WM_NAME")
        windows = {}
        for title, _ in self.TITLES:
            win = client.screen().root.create_window(0, 0, 50, 50, 0, X.CopyFromParent)
            win.change_property(Xatom.WM_NAME, Xatom.STRING, 8, title.encode())
            win.change_property(net_name, utf8, 8, title.encode())
            win.map()
            windows[win.id] = title
        client.sync()
        for win in windows:
            desk.wait_until(lambda: desk.wm_state(win) == "Normal", f"{win:#x} managed")
        found = {windows[win] for win in desk.windows_titled(LINE_TITLE)}
        self.assertEqual(found, {title for title, matches in self.TITLES if matches})
        self.assertIn(windows[desk.wait_for_window(LINE_TITLE)], found)


class NotificationServiceTest(unittest.TestCase):
    NOTIFY = ["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
              "--object-path", "/org/freedesktop/Notifications", "--method",
              "org.freedesktop.Notifications.Notify", "probe", "uint32 0", "''", "Summary",
              "Body <&>", "@as []", "@a{sv} {}", "int32 -1"]

    def test_dunst_keeps_what_it_was_sent_and_a_bare_bus_starts_nothing(self):
        # Each row: whether dunst runs on the desktop's bus, whether the bus may
        # start services on request, and what the service then holds of one
        # notification (None: no service answered).
        rows = [
            ("dunst", True, True, [("probe", "Summary", "Body <&>")]),
            ("a bare bus", False, False, None),
        ]
        for name, dunst, services, held in rows:
            with self.subTest(name):
                desk = self.enterContext(Desktop(tray=False, bus=True, bus_services=services))
                if dunst:
                    desk.start_notification_service()
                out = desk.xtool(*self.NOTIFY, check=False)
                if held is None:
                    self.assertNotIn("uint32", out)
                    continue
                self.assertRegex(out, r"^\(uint32 [0-9]+,\)")
                self.assertEqual([(n["appname"], n["summary"], n["body"])
                                  for n in desk.notifications()], held)
                # Read twice, still one: reading closes nothing into a second copy.
                self.assertEqual(len(desk.notifications()), 1)


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv, verbosity=2)
