#!/usr/bin/python3
"""The Windows edition's desktop itself, on a program Wine brings (notepad): the
probe finds a window, reads a control's text across processes in UTF-8, and its
messages reach the window; tint2 owns the tray.

    /usr/bin/python3 test_harness.py --probe probe.exe [unittest options]
"""

import argparse
import os
import sys
import unittest

from winsession import WineDesktop

PROBE = None
# Outside ASCII and outside the code page Wine runs in, so that a text read
# through the A functions or a wrong conversion shows.
TEXT = "Grüße, Ωμέγα — Tevrin"


class ProbeTest(unittest.TestCase):
    def test_probe_reads_a_control_and_closes_the_window(self):
        with WineDesktop(PROBE) as desk:
            self.assertIsNotNone(desk.tray_window(), "tint2 holds no tray selection")
            path = os.path.join(desk.root_dir, "note.txt")
            # A byte order mark: notepad reads the file as UTF-8 then.
            with open(path, "wb") as f:
                f.write(b"\xef\xbb\xbf" + TEXT.encode("utf-8"))
            app = desk.launch_windows(["notepad", "Z:" + path.replace("/", "\\")])
            desk.wait_for_window("class=Notepad")
            status, children = desk.probe("children", "class=Notepad")
            self.assertEqual(status, 0)
            edits = [line for line in children if line.split(" ", 2)[1:2] == ["Edit"]]
            self.assertEqual(len(edits), 1, children)
            control = int(edits[0].split(" ", 1)[0])
            self.assertEqual(desk.text("class=Notepad", control), TEXT)
            # What the screen shows of its client area, read from the X server:
            # mostly the edit control's window colour, some of the text's.
            client = desk.box("client", "class=Notepad")
            self.assertGreater(client[2] * client[3], 0, client)
            picture = desk.screen_picture(client)
            self.assertEqual((picture.width, picture.height), client[2:])
            shares = {colour: picture.count(desk.syscolor(index)) / (client[2] * client[3])
                      for colour, index in (("window", 5), ("text", 8))}
            self.assertGreater(shares["window"], 0.5, shares)
            self.assertGreater(shares["text"], 0, shares)
            # The title, as the window's own text.
            self.assertIn("note.txt", desk.text("class=Notepad"))
            # A control the window lacks, and a window that is not there.
            self.assertEqual(desk.probe("text", "class=Notepad", "4711", check=False)[0], 1)
            self.assertEqual(desk.probe("text", "class=NoSuchWindow", check=False)[0], 1)
            # An unchanged text: notepad agrees to the session's end, and closes.
            self.assertEqual(desk.probe("endsession", "class=Notepad")[1], ["end"])
            desk.probe("close", "class=Notepad")
            self.assertEqual(app.wait(), 0)
            self.assertEqual(desk.probe("text", "class=Notepad", check=False)[0], 1)

    def test_registry_is_read_back(self):
        with WineDesktop(PROBE, tray=False) as desk:
            key = r"HKCU\Software\TevrinHarnessTest"
            desk.wine("reg", "add", key, "/v", "Name", "/t", "REG_SZ", "/d", "a b", "/f")
            desk.wine("reg", "add", key, "/v", "Count", "/t", "REG_DWORD", "/d", "7", "/f")
            try:
                self.assertEqual(desk.reg_query(key),
                                 {"Name": ("REG_SZ", "a b"), "Count": ("REG_DWORD", "0x7")})
            finally:
                desk.wine("reg", "delete", key, "/f")
            self.assertIsNone(desk.reg_query(key))


class TrayTest(unittest.TestCase):
    def test_icon_docked_in_tint2_shows_its_tip_and_takes_clicks(self):
        with WineDesktop(PROBE) as desk:
            self.assertEqual(desk.tray_icons(), [])
            app = desk.launch_windows([PROBE, "notify", TEXT])
            desk.wait_for_window("class=TevrinProbeIcon")
            [icon] = desk.wait_for_tray_icons(1)
            self.assertEqual(icon[2:], (24, 24))
            self.assertEqual(desk.tray_tip(icon), TEXT)
            desk.click_tray_icon(icon)
            desk.wait_for_text("class=TevrinProbeIcon", None, lambda t: t == "clicks 1",
                               "the click to reach the icon's window")
            desk.click_tray_icon(icon, button=3)
            desk.wait_for_text("class=TevrinProbeIcon", None, lambda t: t == "clicks 2",
                               "the right click to reach the icon's window")
            desk.probe("close", "class=TevrinProbeIcon")
            self.assertEqual(app.wait(), 0)
            desk.wait_for_tray_icons(0)

    def test_a_balloon_over_the_icon_is_read_while_it_shows(self):
        with WineDesktop(PROBE) as desk:
            self.assertEqual(desk.balloons(), [])
            app = desk.launch_windows([PROBE, "notify", "tip", TEXT])
            desk.wait_for_window("class=TevrinProbeIcon")
            desk.wait_for_tray_icons(1)
            # Wine's tray shows it a moment after it is asked for.
            desk.wait_until(lambda: desk.balloons() == [TEXT], "the balloon")
            desk.probe("close", "class=TevrinProbeIcon")
            self.assertEqual(app.wait(), 0)


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args, rest = parser.parse_known_args()
    PROBE = args.probe
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
