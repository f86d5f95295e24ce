"""What the end-to-end suites share: the binary under test and the checks on its output."""

import argparse
import os
import re
import shutil
import sys

from harness import LOG_PREFIX
from regfile import write_reg

BANNER = "Tevrin v1.0.0.14 by the Tevrin developers"
NO_RAS = "RAS is not installed."
TITLE = "Tevrin"
# The title while a link is up: the name, then from the second tick on the
# session's length (which a test can come too late to see the bare name before).
LINE_TITLE = re.compile(r"Tevrin( - [0-9]{2}:[0-9]{2}:[0-9]{2})?")
OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
# The popup menu's items in order, separators left out.
MENU_ITEMS = ["Show Window", "Traffic...", "Start Minimized", "Load on Startup",
              "Auto Disconnect", "Tevrin...", "Notify", "About Tevrin", "Exit..."]


def menu_steps(caption):
    """How many Down presses from the top of the menu reach that item (the separators
    are passed over)."""
    return MENU_ITEMS.index(caption) + 1

# Lines a sound run never writes: the C++ runtime, the sanitizers, Qt's own
# complaints about objects torn down in the wrong order.
CRASH_MARKERS = re.compile(
    r"terminate called|Sanitizer|runtime error:|Segmentation fault|Aborted|core dumped"
    r"|QThread: Destroyed|QObject::~QObject|QBasicTimer::|QSocketNotifier: |Unhandled exception"
)

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def has_pppd():
    return any(shutil.which("pppd", path=p) for p in ("/usr/sbin", "/sbin", "/usr/bin"))


def write_line_options(path, web, byte_check, interval, hang_up):
    """A settings file that keeps the line up through web and hangs it up after
    hang_up idle minutes; byte_check Kb expected within interval seconds."""
    write_reg(path, {OPTION: {"Web": web, "ByteCheck": str(byte_check),
                              "Interval": str(interval), "Disconnect": str(hang_up),
                              "Tevrin": 1, "HangUp": 1}})


def crash_lines(text):
    """Lines of stderr that tell of a crash; the program's own log lines (which can
    quote a server or an exception) are not looked at."""
    return [line for line in text.splitlines()
            if not line.startswith(LOG_PREFIX) and CRASH_MARKERS.search(line)]


def parse_args(*names):
    """Takes this suite's own options (e.g. "--binary") off the command line; the rest
    goes to unittest. Returns (options, argv for unittest.main)."""
    parser = argparse.ArgumentParser(add_help=False)
    for name in names:
        parser.add_argument(name, required=True)
    args, rest = parser.parse_known_args()
    return args, [sys.argv[0]] + rest


def binary_and_argv():
    """The suite's --binary (checked to be executable) and the argv for unittest."""
    args, argv = parse_args("--binary")
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"not an executable: {binary}")
    return binary, argv


def check_starts_and_ends(test, argv):
    """Starts the program on a desktop with a tray, waits for its window, banner and
    tray icon, then ends it with SIGTERM: exit code 0 and nothing of a crash."""
    import signal
    from harness import Desktop

    with Desktop(tray=True) as desk:
        app = desk.launch(argv)
        win = desk.wait_for_window(TITLE, pid=app.pid)
        app.wait_for_log(BANNER)
        desk.sync(win)
        desk.wait_for_tray_icon(pid=app.pid)
        app.send_signal(signal.SIGTERM)
        test.assertEqual(app.wait(), 0, app.stderr())
        test.assertEqual(crash_lines(app.stderr()), [], app.stderr())
