#!/usr/bin/python3
"""The application shell run as a user runs it: single instance, start-up log,
the close box and minimising with and without a tray, the end of the session.

    /usr/bin/python3 test_shell.py --binary build/src/shell/qt/tevrin [unittest options]

TEVRIN_SCREENSHOTS=1 also refreshes docs/screenshots/main-window.png.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from e2e_common import (BANNER, NO_RAS, SOURCE_DIR, TITLE, binary_and_argv, crash_lines,
                        has_pppd)
from harness import App, Desktop, IconWatch, Profile, read_reg, write_reg
from programs import wait_until

BINARY = os.environ.get("TEVRIN_BINARY")


def read_or_none(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


class ShellCase(unittest.TestCase):
    def desktop(self, tray=True):
        return self.enterContext(Desktop(tray=tray))

    def start(self, desk, profile=None, wait_icon=None):
        """Starts the program and returns (app, main window) once start-up is over."""
        app = desk.launch([BINARY], profile=profile)
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        # The event loop answers only after the start-up steps are done.
        desk.sync(win)
        if wait_icon is None:
            wait_icon = desk.trayer is not None
        if wait_icon:
            desk.wait_for_tray_icon(pid=app.pid)
        return app, win

    def start_in_tray(self, desk):
        """Starts the program with "Start Minimized" stored; returns it once start-up is
        over, its window never shown."""
        write_reg(desk.profile.hive, {SecondStartTest.OPTION: {"StartMinimized": 1}})
        app = desk.launch([BINARY])
        icon = desk.wait_for_tray_icon(pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(icon)
        self.assertEqual(desk.windows_titled(TITLE), [])
        return app

    def assertRunning(self, app):
        self.assertTrue(app.running(), f"the program ended ({app.proc.returncode}); "
                                       f"stderr:\n{app.stderr()}")

    def assertNoCrash(self, app):
        self.assertEqual(crash_lines(app.stderr()), [], f"stderr:\n{app.stderr()}")


class StartUpTest(ShellCase):
    def test_log_holds_banner_then_dial_up_lines(self):
        desk = self.desktop()
        app, _ = self.start(desk)
        lines = app.log_lines()
        self.assertEqual(lines[:1], [BANNER], app.stderr())
        if has_pppd():
            self.skipTest("pppd is installed here, so the dial-up lines differ")
        # Without dial-up software the tick stops at its first check.
        self.assertEqual(lines, [BANNER, NO_RAS])



class SecondStartTest(ShellCase):
    OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"

    # Where the first copy's window is when the program is started again: how to put
    # it there, whether the desktop has a tray, and what becomes of it meanwhile.
    CASES = [
        ("shown", True, None, "shown"),
        ("in the tray", True, lambda desk, win: desk.close_window(win), "withdrawn"),
        ("minimised without a tray", False, lambda desk, win: desk.minimize(win), "iconic"),
        ("covered by another window", True, "cover", "shown"),
        ("started minimised into the tray", True, "start minimised", None),
    ]

    @staticmethod
    def above(desk, upper, lower):
        stack = desk.stacking()
        return upper in stack and lower in stack and stack.index(upper) > stack.index(lower)

    def put_window(self, desk, how):
        """Starts the first copy and puts its window as the case says; returns
        (app, window, what covers it or None)."""
        if how == "start minimised":
            return self.start_in_tray(desk), None, None
        app, win = self.start(desk, wait_icon=desk.trayer is not None)
        cover = None
        if how == "cover":
            # Another user's copy: a window of the same size on top of it.
            other = desk.new_profile("other")
            cover_app = desk.launch([BINARY], profile=other)
            cover = desk.wait_until(
                lambda: desk.windows_titled(TITLE, pid=cover_app.pid) or None, "the other window")[0]
            desk.sync(cover)
            desk.xtool("wmctrl", "-i", "-a", hex(cover))
            desk.wait_until(lambda: self.above(desk, cover, win), "the other window on top")
        elif how is not None:
            how(desk, win)
        return app, win, cover

    def test_second_start_brings_the_first_copys_window_up_and_ends(self):
        for name, tray, how, before in self.CASES:
            with self.subTest(name), Desktop(tray=tray) as desk:
                first, win, cover = self.put_window(desk, how)
                if before is not None:
                    desk.wait_until(lambda: desk.presence(win) == before, f"the window {before}")
                second = desk.launch([BINARY])
                self.assertEqual(second.wait(timeout=10), 0, second.stderr())
                self.assertEqual(second.log_lines(), [], "the second copy must not start up")
                self.assertEqual(second.stderr(), "")
                if win is None:
                    win = desk.wait_for_window(TITLE, pid=first.pid)
                desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown")
                desk.sync(win)
                self.assertTrue(desk.in_taskbar(win))
                desk.wait_until(lambda: desk.active_window() == win, "the window active")
                self.assertRunning(first)
                self.assertNoCrash(first)
                self.assertEqual(desk.windows_titled(TITLE, pid=first.pid), [win])
                self.assertEqual(len(desk.tray_icons(pid=first.pid)), 1 if tray else 0)
                if cover is not None:
                    desk.wait_until(lambda: self.above(desk, win, cover), "the window raised")
                    self.assertEqual(desk.presence(cover), "shown", "the other copy is left be")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to plant another user's folder")
    def test_a_runtime_folder_of_another_user_is_said_once_and_one_copy_still_runs(self):
        desk = self.desktop()
        planted = os.path.join(desk.root_dir, "planted-runtime")
        os.mkdir(planted)
        os.chmod(planted, 0o777)
        os.chown(planted, 65534, 65534)
        env = {"XDG_RUNTIME_DIR": planted}
        first = desk.launch([BINARY], extra_env=env)
        win = desk.wait_for_window(TITLE, pid=first.pid)
        first.wait_for_log(BANNER)
        desk.sync(win)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
        second = desk.launch([BINARY], extra_env=env)
        self.assertEqual(second.wait(timeout=10), 0, second.stderr())
        self.assertEqual(second.stderr(), "", "the second copy leaves silently")
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window brought up")
        said = [line for line in first.stderr().splitlines() if "Not using" in line]
        self.assertEqual(len(said), 1, first.stderr())
        self.assertTrue(said[0].endswith(f"Not using {planted}: it belongs to user 65534, "
                                         "not to this user"), said[0])
        self.assertEqual(os.listdir(planted), [], "nothing is made in the planted folder")
        self.assertRunning(first)

    def test_help_and_version_beside_a_running_copy_leave_it_alone(self):
        desk = self.desktop()
        first, win = self.start(desk)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window hidden")
        for option in ("--version", "--help"):
            with self.subTest(option):
                res = subprocess.run([BINARY, option], env=desk.base_env(), capture_output=True,
                                     text=True, timeout=10, stdin=subprocess.DEVNULL)
                self.assertEqual(res.returncode, 0, res.stderr)
                self.assertNotEqual(res.stdout, "")
        desk.sync(win)
        self.assertEqual(desk.presence(win), "withdrawn", "only a start brings the window up")
        self.assertRunning(first)


class OtherDesktopTest(ShellCase):
    # The ways a user asks for the window while it is shown on another desktop.
    WAYS = [
        ("a second start", lambda test, desk, app:
            test.assertEqual(desk.launch([BINARY]).wait(timeout=10), 0)),
        ("a double click on the tray icon", lambda test, desk, app:
            desk.double_click(desk.wait_for_tray_icon(pid=app.pid))),
        ("Show Window", lambda test, desk, app:
            desk.choose(desk.open_tray_menu(desk.wait_for_tray_icon(pid=app.pid), pid=app.pid),
                        1)),
    ]

    def test_window_shown_on_another_desktop_comes_to_the_user(self):
        for name, ask, in self.WAYS:
            with self.subTest(name), Desktop(tray=True) as desk:
                app, win = self.start(desk)
                desk.wait_until(lambda: desk.desktop_of(win) == 0, "the window on desktop 0")
                desk.switch_desktop(1)
                desk.wait_until(lambda: desk.presence(win) != "shown", "the window out of view")
                # What the user works with there: another user's copy.
                other = desk.launch([BINARY], profile=desk.new_profile("other"))
                cover = desk.wait_for_window(TITLE, pid=other.pid)
                desk.wait_until(lambda: desk.active_window() == cover, "the other window active")
                ask(self, desk, app)
                desk.wait_until(lambda: desk.presence(win) == "shown", "the window in view")
                desk.wait_until(lambda: desk.desktop_of(win) == desk.current_desktop(),
                                "the window on the user's desktop")
                desk.wait_until(lambda: desk.active_window() == win, "the window active")
                desk.wait_until(lambda: SecondStartTest.above(desk, win, cover),
                                "the window raised")
                self.assertRunning(app)
                self.assertNoCrash(app)


class CommandLineTest(unittest.TestCase):
    """Answered without a display, before anything of the program starts."""

    VERSION = re.fullmatch(r"Tevrin v(\S+) by the Tevrin developers", BANNER).group(1)

    # arguments, exit code, stdout, first line of stderr (None: stderr empty)
    CASES = [
        (["--help"], 0, "help", None),
        (["-h"], 0, "help", None),
        (["--version"], 0, f"tevrin {VERSION}\n", None),
        (["-v"], 0, f"tevrin {VERSION}\n", None),
        (["--frobnicate"], 2, "", "tevrin: Unknown option 'frobnicate'."),
        (["-x"], 2, "", "tevrin: Unknown option 'x'."),
        (["stray"], 2, "", "tevrin: Unexpected argument 'stray'."),
        (["-platform"], 2, "", "tevrin: Missing value after '-platform'."),
    ]

    def run_binary(self, args):
        root = self.enterContext(tempfile.TemporaryDirectory(prefix="tevrin-e2e-"))
        profile = Profile(os.path.join(root, "user"))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
               "LANG": "C.UTF-8", "TZ": "UTC"}
        env.update(profile.env())
        res = subprocess.run([BINARY] + args, env=env, capture_output=True, text=True,
                             timeout=10, stdin=subprocess.DEVNULL)
        self.assertEqual(os.listdir(profile.runtime), [], "nothing is locked or listened on")
        self.assertFalse(os.path.exists(profile.hive), "nothing is written")
        return res

    def test_options(self):
        for args, code, out, err in self.CASES:
            with self.subTest(" ".join(args)):
                res = self.run_binary(args)
                self.assertEqual(res.returncode, code, res.stderr)
                if out == "help":
                    self.assertTrue(res.stdout.startswith(f"Usage: {BINARY} [options]\n"),
                                    res.stdout)
                    self.assertIn("  -h, --help ", res.stdout)
                    self.assertIn("  -v, --version ", res.stdout)
                else:
                    self.assertEqual(res.stdout, out)
                if err is None:
                    self.assertEqual(res.stderr, "")
                    continue
                first, _, rest = res.stderr.partition("\n")
                self.assertEqual(first, err)
                # Then the usage, as --help prints it.
                self.assertEqual(rest, self.run_binary(["--help"]).stdout)


class WindowTest(ShellCase):
    def test_frame_has_close_and_minimise_but_no_resizing(self):
        desk = self.desktop()
        _, win = self.start(desk)
        actions = set(re.findall(r"_NET_WM_ACTION_\w+", desk.prop(win, "_NET_WM_ALLOWED_ACTIONS")))
        self.assertLessEqual({"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
                              "_NET_WM_ACTION_MOVE"}, actions)
        self.assertEqual(actions & {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                    "_NET_WM_ACTION_MAXIMIZE_VERT"}, set())


class TrayTest(ShellCase):
    # How a user sends the window away; with a tray it goes into the tray.
    ACTIONS = [
        ("close box", lambda desk, win: desk.close_window(win)),
        ("Alt+F4", lambda desk, win: desk.key("alt+F4", win=win)),
        ("minimise box", lambda desk, win: desk.minimize(win)),
    ]

    def test_window_goes_into_the_tray_and_the_program_runs_on(self):
        for name, action in self.ACTIONS:
            with self.subTest(name), Desktop(tray=True) as desk:
                app, win = self.start(desk)
                stored = read_or_none(desk.profile.hive)
                action(desk, win)
                desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window hidden")
                self.assertFalse(desk.in_taskbar(win), "hidden in the tray: no taskbar entry")
                desk.sync(win)
                self.assertRunning(app)
                self.assertEqual(len(desk.tray_icons(pid=app.pid)), 1)
                self.assertEqual(read_or_none(desk.profile.hive), stored,
                                 "sending the window to the tray must not save the settings")

    def test_double_click_on_tray_icon_brings_window_back(self):
        desk = self.desktop()
        app, win = self.start(desk)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window hidden")
        desk.double_click(desk.wait_for_tray_icon(pid=app.pid))
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown again")
        self.assertTrue(desk.in_taskbar(win))

    def test_tray_host_going_away_and_coming_back(self):
        desk = self.desktop()
        app, win = self.start(desk)
        first_icon = desk.wait_for_tray_icon(pid=app.pid)
        desk.stop_tray()
        # With the tray gone the window must not be hidden where nothing can reach it.
        desk.request_close(win)
        self.assertIn(desk.settled_presence(win), ("shown", "iconic"))
        self.assertTrue(desk.in_taskbar(win))
        desk.start_tray()
        self.assertNotEqual(desk.wait_for_tray_icon(pid=app.pid), first_icon)
        self.assertRunning(app)

    def test_tray_going_away_while_the_window_is_in_it(self):
        # How the window got into the tray before the tray goes.
        cases = [("close box", False), ("started minimised", True)]
        for name, start_minimised in cases:
            with self.subTest(name), Desktop(tray=True) as desk:
                if start_minimised:
                    app = self.start_in_tray(desk)
                else:
                    app, win = self.start(desk)
                    desk.close_window(win)
                    desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window hidden")
                desk.stop_tray()
                # With no tray left the window is iconified where a taskbar reaches it.
                if start_minimised:
                    win = desk.wait_for_managed_window(TITLE, pid=app.pid)
                desk.wait_until(lambda: desk.wm_state(win) == "Iconic", "WM_STATE Iconic")
                self.assertEqual(desk.settled_presence(win), "iconic")
                self.assertTrue(desk.in_taskbar(win), "with no tray the taskbar is the way back")
                # A tray coming back takes the window into it again.
                desk.start_tray()
                icon = desk.wait_for_tray_icon(pid=app.pid)
                desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
                self.assertFalse(desk.in_taskbar(win))
                desk.double_click(icon)
                desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown again")
                self.assertRunning(app)
                self.assertNoCrash(app)

    def test_tray_appearing_later_takes_over(self):
        desk = self.desktop(tray=False)
        app, win = self.start(desk)
        desk.start_tray()
        desk.wait_for_tray_icon(pid=app.pid)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window hidden")
        self.assertRunning(app)


    def test_a_minimised_start_before_any_tray_goes_into_the_tray_that_comes(self):
        # No tray at the start: the window is iconified where a taskbar reaches it.
        # A tray that comes, at any moment of the start-up, takes it in, and
        # nothing of the program is left on the screen.
        moments = [("at once", None), ("once the window is managed", "managed"),
                   ("once it is iconified", "iconic")]
        for name, moment in moments:
            with self.subTest(name), Desktop(tray=False) as desk:
                write_reg(desk.profile.hive, {SecondStartTest.OPTION: {"StartMinimized": 1}})
                app = desk.launch([BINARY])
                if moment is not None:
                    win = desk.wait_for_managed_window(TITLE, pid=app.pid)
                if moment == "iconic":
                    desk.wait_until(lambda: desk.wm_state(win) == "Iconic", "WM_STATE Iconic")
                desk.start_tray()
                icon = desk.wait_for_tray_icon(pid=app.pid)
                app.wait_for_log(BANNER)
                desk.sync(icon)

                def windows():
                    return [w for w in desk.search("--name", "^" + TITLE + "$")
                            if desk.pid_of(w) == app.pid]
                desk.wait_until(lambda: all(desk.presence(w) in ("withdrawn", "gone")
                                            for w in windows()), "the window in the tray")
                self.assertEqual(desk.windows_titled(TITLE, pid=app.pid), [])
                self.assertEqual([w for w in windows() if w in desk.client_list()], [],
                                 "in the tray: no taskbar entry")
                desk.double_click(icon)
                shown = desk.wait_for_window(TITLE, pid=app.pid)
                self.assertEqual(desk.settled_presence(shown), "shown")
                self.assertRunning(app)
                self.assertNoCrash(app)

    def test_window_iconified_for_want_of_a_tray_comes_back_from_the_tray_later(self):
        # The program iconified the window itself (no tray), the user restored it,
        # a tray came, the window went into it: the tray must bring it back.
        desk = self.desktop(tray=False)
        app, win = self.start(desk, wait_icon=False)
        desk.request_close(win)
        desk.wait_until(lambda: desk.presence(win) == "iconic", "the window iconified")
        desk.activate(win)
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window restored")
        desk.start_tray()
        icon = desk.wait_for_tray_icon(pid=app.pid)
        desk.close_window(win)
        desk.wait_until(lambda: desk.presence(win) == "withdrawn", "the window in the tray")
        desk.double_click(icon)
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown again")
        self.assertEqual(desk.settled_presence(win), "shown")
        self.assertTrue(desk.in_taskbar(win))


class NoTrayTest(ShellCase):
    # Without a tray host the window must stay where a taskbar can reach it.
    ACTIONS = [
        # Straight from the test's connection, so the sync below comes after it.
        ("close box", lambda desk, win: desk.request_close(win), ("shown", "iconic")),
        ("minimise box", lambda desk, win: desk.minimize(win), ("iconic",)),
    ]

    def test_window_stays_reachable(self):
        for name, action, allowed in self.ACTIONS:
            with self.subTest(name), Desktop(tray=False) as desk:
                app, win = self.start(desk, wait_icon=False)
                self.assertEqual(desk.tray_icons(pid=app.pid), [])
                action(desk, win)
                if "shown" not in allowed:
                    desk.wait_until(lambda: desk.presence(win) != "shown",
                                    "the window manager to minimise the window")
                # Whatever the program does about it, it has done it after this.
                self.assertIn(desk.settled_presence(win), allowed)
                self.assertTrue(desk.in_taskbar(win), "with no tray the taskbar is the way back")
                self.assertRunning(app)


class SessionEndTest(ShellCase):
    SAVED = [r'"MainTop"=dword:', r'"MainLeft"=dword:', r'"Web"="', r'"ByteCheck"="80"',
             r'"Interval"="300"', r'"Disconnect"="298"', r'"StartMinimized"=dword:00000000',
             r'"LoadOnStartup"=dword:00000000', r'"HangUp"=dword:00000000',
             r'"Tevrin"=dword:00000000']

    # signal, sent while the window is in the tray, expected exit code, saves the settings
    CASES = [
        (signal.SIGTERM, False, 0, True),
        (signal.SIGTERM, True, 0, True),
        (signal.SIGHUP, False, 0, True),
        (signal.SIGINT, False, 0, True),
        (signal.SIGKILL, False, -signal.SIGKILL, False),
    ]

    def test_signals(self):
        for signum, in_tray, code, saves in self.CASES:
            name = signal.Signals(signum).name + (" in the tray" if in_tray else "")
            with self.subTest(name), Desktop(tray=True) as desk:
                app, win = self.start(desk)
                if in_tray:
                    desk.close_window(win)
                    desk.wait_until(lambda: desk.presence(win) == "withdrawn", "window hidden")
                app.send_signal(signum)
                self.assertEqual(app.wait(), code, app.stderr())
                self.assertNoCrash(app)
                hive = read_or_none(desk.profile.hive)
                if not saves:
                    self.assertIsNone(hive, "a killed program saves nothing")
                    continue
                self.assertIsNotNone(hive, "the settings were not saved")
                for pattern in self.SAVED:
                    self.assertRegex(hive, pattern)

    def test_sigterm_as_soon_as_the_icon_shows_still_ends_in_order(self):
        # The icon comes up while the window is still being built.
        desk = self.desktop()
        watch = IconWatch(desk.display)
        self.addCleanup(watch.close)
        app = desk.launch([BINARY])
        watch.wait_for_icon(app.pid, time.monotonic() + 20)
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertNoCrash(app)
        hive = read_or_none(desk.profile.hive)
        self.assertIsNotNone(hive, "the settings were not saved")
        for pattern in self.SAVED:
            self.assertRegex(hive, pattern)

    def test_start_minimized_starts_in_the_tray(self):
        desk = self.desktop()
        app, _ = self.start(desk)
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        hive = read_or_none(desk.profile.hive) or ""
        switched = re.sub(r'("StartMinimized"=dword:)0+\b', r"\g<1>00000001", hive)
        self.assertNotEqual(switched, hive, f"no StartMinimized value saved:\n{hive}")
        with open(desk.profile.hive, "w", encoding="utf-8") as f:
            f.write(switched)

        mark = desk.maps_mark()
        again = desk.launch([BINARY])
        icon = desk.wait_for_tray_icon(pid=again.pid)
        again.wait_for_log(BANNER)
        desk.sync(icon)
        self.assertEqual(desk.managed_maps_since(mark), [],
                         "the main window showed during a minimised start")
        self.assertEqual(desk.windows_titled(TITLE), [])
        self.assertRunning(again)


class IdleLoopTest(ShellCase):
    # x86-64: poll, ppoll; the third field of /proc/PID/syscall is their nfds.
    POLLS = {7, 271}

    def polled(self, app):
        """How many descriptors the UI thread polls while it waits."""
        def waiting():
            with open(f"/proc/{app.pid}/syscall") as f:
                fields = f.read().split()
            if fields and fields[0].isdigit() and int(fields[0]) in self.POLLS:
                return int(fields[2], 16) or "none"
            return None
        found = wait_until(waiting, "the UI thread waiting in poll")
        return 0 if found == "none" else found

    def test_the_seldom_readable_descriptors_are_not_in_the_ui_threads_poll_set(self):
        # Each descriptor there is polled again at every wake-up, the tick's
        # among them: only the event loop's own wake-up is; a thread of its
        # own waits for the show-request socket and the end-of-session
        # socket pair.
        desk = self.desktop()
        app = self.start_in_tray(desk)
        self.assertEqual(self.polled(app), 1)
        # Both still answer through it.
        second = desk.launch([BINARY])
        self.assertEqual(second.wait(timeout=10), 0, second.stderr())
        win = desk.wait_for_window(TITLE, pid=app.pid)
        desk.wait_until(lambda: desk.presence(win) == "shown", "the window shown")
        app.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait(), 0, app.stderr())
        self.assertNoCrash(app)
        self.assertIsNotNone(read_or_none(desk.profile.hive), "the settings were not saved")


class DisplayLossTest(ShellCase):
    OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
    POSITION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Position"
    TYPED = "http://192.0.2.44/typed"

    # Whether the window is in the tray when the display goes, and whether the run
    # started from stored settings (the store then has read its file already).
    CASES = [(False, False), (True, False), (False, True)]

    def test_display_going_away_keeps_the_settings(self):
        for in_tray, stored in self.CASES:
            name = ("in the tray" if in_tray else "shown") + (", stored" if stored else "")
            with self.subTest(name), Desktop(tray=True) as desk:
                if stored:
                    write_reg(desk.profile.hive, {self.POSITION: {"MainTop": 90, "MainLeft": 80},
                                                  self.OPTION: {"Web": "http://192.0.2.1/"}})
                app, win = self.start(desk)
                desk.click(win, 64 + 98, 10 + 9)
                desk.key("ctrl+a", "BackSpace")
                desk.type_text(self.TYPED)
                desk.xtool("xdotool", "windowmove", "--sync", str(win), "260", "170")
                desk.sync(win)
                place = desk.geometry(desk.frame(win))[:2]
                if in_tray:
                    desk.close_window(win)
                    desk.wait_until(lambda: desk.presence(win) == "withdrawn", "window hidden")
                desk.kill_display()
                # Qt leaves with status 1 when its connection breaks; that stays so.
                self.assertEqual(app.wait(), 1, app.stderr())
                self.assertIn("The X11 connection broke", app.stderr())
                self.assertNoCrash(app)
                hive = read_reg(desk.profile.hive)
                self.assertIsNotNone(hive, "the settings were not saved")
                self.assertEqual(hive[self.OPTION]["Web"], self.TYPED)
                self.assertEqual((hive[self.POSITION]["MainLeft"], hive[self.POSITION]["MainTop"]),
                                 place)


class NoDisplayTest(unittest.TestCase):
    NO_DISPLAY = ("tevrin: no display to show the window on "
                  "(DISPLAY and WAYLAND_DISPLAY are unset)")

    @staticmethod
    def free_display():
        """A display number no X server here uses."""
        for number in range(4000, 4100):
            if not any(os.path.exists(p.format(number))
                       for p in ("/tmp/.X11-unix/X{}", "/tmp/.X{}-lock")):
                return f":{number}"
        raise unittest.SkipTest("no free display number")

    def run_program(self, env, args=()):
        root = self.enterContext(tempfile.TemporaryDirectory(prefix="tevrin-e2e-"))
        profile = Profile(os.path.join(root, "user"))
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
                "LANG": "C.UTF-8", "TZ": "UTC"}
        base.update(profile.env())
        base.update(env)
        app = App([BINARY, *args], base, os.path.join(root, "stderr"), root)
        self.addCleanup(app.stop)
        return app, profile

    def test_no_display_ends_with_one_clear_line(self):
        cases = [
            ("nothing named", {}, self.NO_DISPLAY),
            ("no server there", {"DISPLAY": self.free_display()},
             f'tevrin: could not connect to the display (DISPLAY="{self.free_display()}", '
             "WAYLAND_DISPLAY unset)"),
        ]
        for name, env, line in cases:
            with self.subTest(name):
                app, profile = self.run_program(env)
                self.assertEqual(app.wait(), 1, app.stderr())
                self.assertEqual(app.stderr(), line + "\n")
                self.assertFalse(os.path.exists(profile.hive), "nothing is written")

    def test_offscreen_needs_no_display(self):
        # Named by the environment or by Qt's own option, which passes the program's parser.
        for name, env, args in [("QT_QPA_PLATFORM", {"QT_QPA_PLATFORM": "offscreen"}, ()),
                                ("-platform", {}, ("-platform", "offscreen"))]:
            with self.subTest(name):
                app, profile = self.run_program(env, args)
                app.wait_for_log(BANNER)
                app.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr())
                self.assertTrue(os.path.exists(profile.hive))


class ScreenshotTest(ShellCase):
    def test_main_window_paints(self):
        desk = self.desktop()
        _, win = self.start(desk)
        shot = desk.screenshot(win, os.path.join(desk.root_dir, "main-window.png"))
        colours = int(subprocess.run(["identify", "-format", "%k", shot], check=True,
                                     capture_output=True, text=True).stdout)
        # An unpainted window is one flat colour; text and controls give many.
        self.assertGreater(colours, 16)
        if os.environ.get("TEVRIN_SCREENSHOTS") == "1":
            target = os.path.join(SOURCE_DIR, "docs", "screenshots", "main-window.png")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            framed = desk.screenshot(win, os.path.join(desk.root_dir, "framed.png"), frame=True)
            shutil.copyfile(framed, target)


if __name__ == "__main__":
    BINARY, argv = binary_and_argv()
    unittest.main(argv=argv, verbosity=2)
