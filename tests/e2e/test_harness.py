#!/usr/bin/python3
"""The end-to-end desktop itself: what the suites rely on in it holds on a busy machine.

    /usr/bin/python3 test_harness.py [unittest options]
"""

import unittest

from e2e_common import parse_args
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


if __name__ == "__main__":
    _, argv = parse_args()
    unittest.main(argv=argv, verbosity=2)
