"""Waiting on conditions, and the programs a test starts: their user folders,
their stderr and the log lines they write there."""

import os
import re
import subprocess
import time

POLL_STEP = 0.05
TIMEOUT = 15.0
LOG_PREFIX = "tevrin.log: "
# A timestamped log line: the date, the time (left out at midnight sharp), " - ".
STAMPED = re.compile(r"^(\d+)/(\d+)/(\d+)(?: (\d\d):(\d\d):(\d\d))? - (.*)$")


class HarnessError(Exception):
    pass


def wait_until(predicate, what, timeout=TIMEOUT, step=POLL_STEP):
    """Polls predicate until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"gave up after {timeout:g} s waiting for {what}")
        time.sleep(step)


def _stop(proc, grace=5.0):
    """Ends a child (SIGTERM, then SIGKILL) and reaps it. Returns its exit code."""
    if proc.poll() is None:
        try:
            proc.terminate()
            return proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
    return proc.wait()


class Profile:
    """A user's folders: HOME, the XDG base folders and a 0700 runtime folder."""

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.state = os.path.join(self.home, ".local", "state")
        self.cache = os.path.join(self.home, ".cache")
        self.runtime = os.path.join(root, "runtime")
        for path in (self.config, self.data, self.state, self.cache):
            os.makedirs(path, mode=0o700, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    @property
    def hive(self):
        """Where the program keeps its settings."""
        return os.path.join(self.config, "tevrin", "registry.reg")

    def env(self):
        return {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_STATE_HOME": self.state,
            "XDG_CACHE_HOME": self.cache,
            "XDG_RUNTIME_DIR": self.runtime,
        }


class App:
    """A program started on the desktop, its stderr kept in a file."""

    def __init__(self, argv, env, stderr_path, cwd):
        self.argv = list(argv)
        self.stderr_path = stderr_path
        with open(stderr_path, "wb") as err:
            self.proc = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=err)
        self.started = time.monotonic()

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=TIMEOUT):
        """Waits for the exit and returns the exit code (negative: killed by that signal)."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.argv[0]} still running after {timeout:g} s") from None

    def send_signal(self, signum):
        self.proc.send_signal(signum)

    def stop(self):
        return _stop(self.proc)

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode("utf-8", "replace")

    def log_lines(self):
        """The program's log lines in the order it wrote them."""
        return [line[len(LOG_PREFIX):] for line in self.stderr().splitlines()
                if line.startswith(LOG_PREFIX)]

    def find_log(self, text, start=0):
        """(index, line) of the first log line from index start on that equals text (or
        matches it, if text is a compiled regex); None when there is none yet."""
        for index, line in enumerate(self.log_lines()[start:], start):
            if (text.search(line) if isinstance(text, re.Pattern) else line == text):
                return index, line
        return None

    def wait_for_log(self, text, timeout=TIMEOUT, start=0):
        """Waits for a log line equal to text (or matching it, if text is a compiled regex),
        looking only at the lines from index start on, and returns it."""
        return self.wait_for_log_at(text, timeout, start)[1]

    def wait_for_log_at(self, text, timeout=TIMEOUT, start=0):
        """As wait_for_log, but returns (index, line)."""
        def found():
            hit = self.find_log(text, start)
            if hit:
                return hit
            if not self.running():
                raise HarnessError(f"{self.argv[0]} ended ({self.proc.returncode}) before "
                                   f"logging {text!r}; stderr:\n{self.stderr()}")
            return None
        return wait_until(found, f"log line {text!r}", timeout)
