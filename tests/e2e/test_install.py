#!/usr/bin/python3
"""The installed layout: `cmake --install` into a temporary prefix gives the files a
desktop needs, and the installed binary starts and ends cleanly.

    /usr/bin/python3 test_install.py --build-dir build [unittest options]
"""

import gzip
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from e2e_common import BANNER, SOURCE_DIR, check_starts_and_ends, parse_args

BUILD_DIR = None
ICON_SIZES = (16, 32, 48)
ICONS = [f"share/icons/hicolor/{n}x{n}/apps/tevrin.png" for n in ICON_SIZES]
BINARY = "bin/tevrin"
DESKTOP_ENTRY = "share/applications/tevrin.desktop"
MAN_PAGE = "share/man/man1/tevrin.1.gz"
METAINFO = "share/metainfo/org.tevrin.Tevrin.metainfo.xml"


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tevrin-install-")
        cls.prefix = cls.tmp.name
        cls.install = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix],
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def installed(self, rel):
        return os.path.join(self.prefix, rel)

    def test_install_succeeds(self):
        absent = [f"packaging/icons/{n}/tevrin.png" for n in ICON_SIZES
                  if not os.path.isfile(os.path.join(SOURCE_DIR, "packaging", "icons", str(n),
                                                     "tevrin.png"))]
        hint = f"\nthe source tree lacks the icons {', '.join(absent)}" if absent else ""
        self.assertEqual(self.install.returncode, 0,
                         f"cmake --install failed:\n{self.install.stderr.strip()}{hint}")

    def test_installed_files(self):
        for rel in [BINARY, DESKTOP_ENTRY, MAN_PAGE, METAINFO]:
            with self.subTest(rel):
                self.assertTrue(os.path.isfile(self.installed(rel)), f"{rel} not installed")
        self.assertTrue(os.access(self.installed(BINARY), os.X_OK))
        missing = [rel for rel in ICONS if not os.path.isfile(self.installed(rel))]
        self.assertEqual(missing, [], "program icons not installed (they come from "
                                      "packaging/icons/<size>/tevrin.png)")
        for rel in ICONS:
            size = int(rel.split("/")[3].split("x")[0])
            with self.subTest(rel), open(self.installed(rel), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", f"{rel} is not a PNG")
            width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
            self.assertEqual((width, height), (size, size), rel)

    def test_desktop_entry(self):
        path = self.installed(DESKTOP_ENTRY)
        if not os.path.isfile(path):
            self.fail(f"{DESKTOP_ENTRY} not installed")
        res = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((res.returncode, res.stdout + res.stderr), (0, ""))
        with open(path, encoding="utf-8") as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        # Both name what was installed: the binary on PATH and the themed icon.
        self.assertEqual(keys.get("Exec", "").split()[0], "tevrin")
        self.assertEqual(keys.get("Icon"), "tevrin")

    def run_installed(self, *args):
        binary = self.installed(BINARY)
        if not os.access(binary, os.X_OK):
            self.fail(f"{BINARY} not installed")
        res = subprocess.run([binary, *args], capture_output=True, text=True, timeout=10,
                             stdin=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin"})
        self.assertEqual(res.returncode, 0, res.stderr)
        return res.stdout

    def test_manual_page(self):
        path = self.installed(MAN_PAGE)
        if not os.path.isfile(path):
            self.fail(f"{MAN_PAGE} not installed")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            source = f.read()
        self.assertRegex(source, r"^\.TH TEVRIN 1 ")
        # groff reads it without a single warning.
        res = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=source,
                             capture_output=True, text=True)
        self.assertEqual((res.returncode, res.stderr), (0, ""))
        # It names the kinds of link the README's "What it watches" names, and how a
        # GNOME tray opens the window.
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = " ".join(f.read().split())
        shown = subprocess.run(["groff", "-man", "-Tutf8", "-rLL=2000n", "-P-cbou"],
                               input=source, capture_output=True, text=True).stdout
        shown = " ".join(shown.replace("\u2010", "-").split())
        for term in ("512", "type 519", "mobile broadband", "DEVTYPE=wwan", "qmi_wwan",
                     "MBIM", "PPPoE", "AppIndicator extension a single click opens the menu"):
            with self.subTest(term):
                self.assertTrue(term in readme, "the README does not say it")
                self.assertTrue(term in shown, "the manual page does not say it")
        # It tells of every option the program's help lists.
        options = re.findall(r"^ +(-\w), (--[\w-]+)", self.run_installed("--help"), re.M)
        self.assertNotEqual(options, [])
        for short, long in options:
            for name in (short, long):
                with self.subTest(name):
                    self.assertIn(name.replace("-", "\\-"), source)

    def test_one_version_everywhere(self):
        printed = re.fullmatch(r"tevrin (\S+)\n", self.run_installed("--version"))
        self.assertIsNotNone(printed)
        version = printed.group(1)
        self.assertEqual(BANNER, f"Tevrin v{version} by the Tevrin developers")
        releases = ET.parse(self.installed(METAINFO)).getroot().findall("./releases/release")
        self.assertEqual([r.get("version") for r in releases[:1]], [version],
                         "the newest release the metainfo names")

    def test_installed_binary_starts_and_ends(self):
        binary = self.installed(BINARY)
        if not os.access(binary, os.X_OK):
            self.fail(f"{BINARY} not installed")
        check_starts_and_ends(self, [binary])


if __name__ == "__main__":
    args, argv = parse_args("--build-dir")
    BUILD_DIR = os.path.abspath(args.build_dir)
    unittest.main(argv=argv, verbosity=2)
