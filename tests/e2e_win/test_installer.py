#!/usr/bin/python3
"""The installer in its silent mode (/S), as a deployment runs it: a per-user
install under %LOCALAPPDATA%\\Programs\\Tevrin with its Start-menu shortcut and
its entry in Apps & features; the uninstaller that entry names removes the
program, the shortcut and the Run value, and keeps the settings.

    /usr/bin/python3 test_installer.py --probe probe.exe --setup Tevrin-setup.exe
        --program Tevrin.exe --version 1.0.0.14 [unittest options]
"""

import argparse
import os
import sys
import unittest

from winsession import WineDesktop, wait_until

ARGS = None
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tevrin"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SETTINGS_KEY = r"HKCU\Software\Garrund Software\Tevrin\Option"


class InstallerTest(unittest.TestCase):
    def test_silent_install_and_uninstall(self):
        with open(ARGS.setup, "rb") as f:
            # Started by a user as they are, never raised to an administrator.
            self.assertIn(b'level="asInvoker"', f.read())
        with open(ARGS.program, "rb") as f:
            program = f.read()
        with WineDesktop(ARGS.probe, tray=False) as desk:
            local = desk.expand("%LOCALAPPDATA%")
            folder = local + r"\Programs\Tevrin"
            shortcut = desk.expand("%APPDATA%") + \
                r"\Microsoft\Windows\Start Menu\Programs\Tevrin.lnk"
            unix_folder = desk.unix_path(folder)
            unix_shortcut = desk.unix_path(shortcut)
            # What the program wrote before: its settings and "Load on Startup"
            # (nothing else of another case on this prefix).
            desk.wine("reg", "delete", r"HKCU\Software\Garrund Software", "/f", check=False)
            desk.wine("reg", "add", SETTINGS_KEY, "/v", "Web", "/t", "REG_SZ",
                      "/d", "http://127.0.0.1/", "/f")
            desk.wine("reg", "add", RUN_KEY, "/v", "Tevrin", "/t", "REG_SZ",
                      "/d", folder + r"\Tevrin.exe", "/f")
            desk.wine("reg", "add", RUN_KEY, "/v", "Other", "/t", "REG_SZ",
                      "/d", r"C:\other.exe", "/f")

            status, _ = desk.wine(ARGS.setup, "/S", check=False, timeout=120)
            self.assertEqual(status, 0)
            with open(os.path.join(unix_folder, "Tevrin.exe"), "rb") as f:
                self.assertEqual(f.read(), program, "the installed program is another")
            self.assertTrue(os.path.isfile(os.path.join(unix_folder, "Uninstall.exe")))
            self.assertTrue(os.path.isfile(unix_shortcut), unix_shortcut)
            entry = desk.reg_query(UNINSTALL_KEY)
            self.assertIsNotNone(entry, "no entry in Apps & features")
            for name, data in [("DisplayName", "Tevrin"), ("DisplayVersion", ARGS.version),
                               ("Publisher", "Garrund Software Inc."),
                               ("InstallLocation", folder),
                               ("DisplayIcon", folder + r"\Tevrin.exe"),
                               ("UninstallString", f'"{folder}\\Uninstall.exe"'),
                               ("QuietUninstallString", f'"{folder}\\Uninstall.exe" /S')]:
                with self.subTest(value=name):
                    self.assertEqual(entry.get(name), ("REG_SZ", data))
            # Nothing for every user of the machine.
            self.assertIsNone(desk.reg_query(UNINSTALL_KEY.replace("HKCU", "HKLM", 1)))

            # As Apps & features runs it. The uninstaller goes on from a copy
            # of itself, so the first process ends before it has done.
            status, _ = desk.wine(folder + r"\Uninstall.exe", "/S", check=False, timeout=120)
            self.assertEqual(status, 0)
            wait_until(lambda: not os.path.exists(unix_folder),
                       "the program's folder to be removed", timeout=60)
            self.assertFalse(os.path.exists(unix_shortcut))
            self.assertIsNone(desk.reg_query(UNINSTALL_KEY))
            self.assertIsNone(desk.reg_query(RUN_KEY, "Tevrin"))
            # Another program's start-up entry and the settings stay.
            self.assertEqual(desk.reg_query(RUN_KEY, "Other"),
                             {"Other": ("REG_SZ", r"C:\other.exe")})
            self.assertEqual(desk.reg_query(SETTINGS_KEY),
                             {"Web": ("REG_SZ", "http://127.0.0.1/")})
            desk.wine("reg", "delete", r"HKCU\Software\Garrund Software", "/f")
            desk.wine("reg", "delete", RUN_KEY, "/v", "Other", "/f")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--probe", "--setup", "--program", "--version"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
