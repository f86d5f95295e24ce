#!/usr/bin/python3
"""The Debian package: `cpack -G DEB` makes a .deb that depends on the Qt and libjpeg
runtime packages, installs with dpkg, starts as `tevrin` from PATH, and is removed
again. Needs root (dpkg); exits 77 (skipped) otherwise, or when tevrin is already
installed on this machine, which the test must not touch.

dpkg and the installed package belong to the whole machine: each dpkg call waits,
as apt does, for the package managers' lock, and the install-to-removal span waits
for another copy of this suite to finish its own.

    /usr/bin/python3 test_deb.py --build-dir build [unittest options]
"""

import fcntl
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_common import check_starts_and_ends, parse_args  # noqa: E402
from harness import wait_until  # noqa: E402

BUILD_DIR = None
PACKAGE = "tevrin"
# What apt takes for as long as it runs, and dpkg for each call of its own.
FRONTEND_LOCK = "/var/lib/dpkg/lock-frontend"
# Held by a copy of this suite from the install to the removal.
SUITE_LOCK = "/run/lock/tevrin-packaging-test.lock"
# An upgrade by apt can take minutes; ctest's TIMEOUT (240 s) is the outer bound.
LOCK_WAIT = 180.0


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          **kwargs)


def installed():
    res = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE])
    return res.returncode == 0 and "install ok installed" in res.stdout


class Held:
    """An exclusive lock on path (fcntl, as dpkg and apt take theirs), waited for at
    most LOCK_WAIT seconds; released when the block ends. Waits in the main thread."""

    def __init__(self, path):
        self.path = path
        self.fd = -1

    def __enter__(self):
        self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o640)

        def expired(signum, frame):
            raise TimeoutError(f"{self.path} still locked after {LOCK_WAIT:g} s")
        previous = signal.signal(signal.SIGALRM, expired)
        signal.setitimer(signal.ITIMER_REAL, LOCK_WAIT)
        try:
            fcntl.lockf(self.fd, fcntl.LOCK_EX)
        except BaseException:
            os.close(self.fd)
            raise
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)
        return self

    def __exit__(self, *exc):
        os.close(self.fd)
        return False


def dpkg(*args):
    """dpkg as a front end runs it: once no other package manager holds the frontend
    lock, with that lock held and dpkg told so."""
    with Held(FRONTEND_LOCK):
        return run(["dpkg", *args], env=dict(os.environ, DPKG_FRONTEND_LOCKED="1"))


def waiting_for(pid, path):
    """True while process pid waits for a lock on path (/proc/locks marks it "->")."""
    inode = os.stat(path).st_ino
    with open("/proc/locks", encoding="ascii") as f:
        return any(re.match(rf"\d+: -> \S+\s+\S+\s+\S+\s+{pid} [0-9a-f]+:[0-9a-f]+:{inode} ",
                            line) for line in f)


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
            dpkg("-r", PACKAGE)
        cls.tmp.cleanup()

    def test_depends_on_the_runtime_libraries(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"]).stdout
        names = {part.split()[0] for part in depends.split(",") if part.strip()}
        for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libjpeg62-turbo"):
            self.assertIn(needed, names, depends)
        self.assertFalse([n for n in names if n.endswith("-dev")], depends)

    def test_installs_starts_from_path_and_is_removed(self):
        self.enterContext(Held(SUITE_LOCK))
        res = dpkg("-i", self.deb)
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
            removed = dpkg("-r", PACKAGE)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertFalse(installed())
        self.assertFalse(os.path.exists("/usr/bin/tevrin"))

    def test_waits_while_another_package_manager_runs(self):
        # Another front end (apt, say) holds the lock; dpkg must run once it lets go.
        self.enterContext(Held(SUITE_LOCK))
        holder = subprocess.Popen(
            [sys.executable, "-c", "import fcntl, sys\n"
             "f = open(sys.argv[1], 'a')\nfcntl.lockf(f, fcntl.LOCK_EX)\n"
             "print('held', flush=True)\nsys.stdin.read()", FRONTEND_LOCK],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline(), "held\n")

        seen = []

        def release_once_waited_for():
            seen.append(wait_until(lambda: waiting_for(os.getpid(), FRONTEND_LOCK),
                                   "dpkg to wait for the lock"))
            holder.stdin.close()
        releaser = threading.Thread(target=release_once_waited_for)
        releaser.start()
        self.addCleanup(releaser.join)
        # Removing a package that is not installed takes the lock and changes nothing.
        res = dpkg("-r", PACKAGE)
        self.assertEqual(res.returncode, 0, res.stdout + res.stderr)
        releaser.join()
        self.assertEqual(seen, [True], "dpkg ran without waiting for the lock")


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
