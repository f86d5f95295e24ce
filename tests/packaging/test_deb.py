#!/usr/bin/python3
"""The Debian package: `cpack -G DEB` makes a .deb that depends on the Qt and libjpeg
runtime packages, installs with dpkg, starts as `tevrin` from PATH, and is removed
again. Needs root (dpkg); exits 77 (skipped) otherwise, or when tevrin is already
installed on this machine, which the test must not touch.

    /usr/bin/python3 test_deb.py --build-dir build [unittest options]
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_common import check_starts_and_ends, parse_args  # noqa: E402

BUILD_DIR = None
PACKAGE = "tevrin"


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          **kwargs)


def installed():
    res = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE])
    return res.returncode == 0 and "install ok installed" in res.stdout


class DebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tevrin-deb-")
        made = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                    "-B", cls.tmp.name])
        debs = glob.glob(os.path.join(cls.tmp.name, "*.deb"))
        if made.returncode != 0 or len(debs) != 1:
            cls.tmp.cleanup()
            raise RuntimeError(f"cpack failed:\n{made.stdout}\n{made.stderr}")
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        if installed():
            run(["dpkg", "-r", PACKAGE])
        cls.tmp.cleanup()

    def test_depends_on_the_runtime_libraries(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"]).stdout
        names = {part.split()[0] for part in depends.split(",") if part.strip()}
        for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libjpeg62-turbo"):
            self.assertIn(needed, names, depends)
        self.assertFalse([n for n in names if n.endswith("-dev")], depends)

    def test_installs_starts_from_path_and_is_removed(self):
        res = run(["dpkg", "-i", self.deb])
        self.assertEqual(res.returncode, 0, res.stdout + res.stderr)
        try:
            self.assertEqual(shutil.which("tevrin"), "/usr/bin/tevrin")
            for path in ("/usr/share/applications/tevrin.desktop",
                         "/usr/share/metainfo/org.tevrin.Tevrin.metainfo.xml",
                         "/usr/share/icons/hicolor/32x32/apps/tevrin.png",
                         "/usr/share/man/man1/tevrin.1.gz"):
                self.assertTrue(os.path.isfile(path), path)
            version = run(["dpkg-deb", "-f", self.deb, "Version"]).stdout.strip()
            self.assertEqual(run(["tevrin", "--version"]).stdout, f"tevrin {version}\n")
            check_starts_and_ends(self, ["tevrin"])
        finally:
            removed = run(["dpkg", "-r", PACKAGE])
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertFalse(installed())
        self.assertFalse(os.path.exists("/usr/bin/tevrin"))


if __name__ == "__main__":
    args, argv = parse_args("--build-dir")
    BUILD_DIR = os.path.abspath(args.build_dir)
    if os.geteuid() != 0:
        print("SKIP: installing a .deb needs root")
        sys.exit(77)
    if installed():
        print("SKIP: tevrin is installed on this machine already; not touching it")
        sys.exit(77)
    unittest.main(argv=argv, verbosity=2)
