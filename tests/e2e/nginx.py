"""A real nginx for end-to-end tests, with a configuration of its own.

Everything nginx writes (configuration, pages, error and access logs, pid file,
temporary folders) lives in a fresh temporary folder; the server runs in the
foreground as one process (no master/worker pair, no daemon), optionally inside
a network namespace, and is stopped and reaped when the ``with`` block ends.

    pages = {"page.html": b"hello", "404.html": b"gone"}
    locations = '''
        error_page 404 /404.html;
        location = /old { return 301 /page.html; }
    '''
    with Nginx(pages, locations) as web:           # 127.0.0.1, a free port
        url = web.url("/page.html")

    with Nginx(pages, address="10.64.0.2", port=8080, netns="ns-b") as web:
        ...

Readiness: nginx writes its pid file only after it has bound and is listening
on its sockets, so a pid file naming our process means connections will be
accepted. No probe connection is made, which keeps a dial-up line quiet.
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

NGINX = "/usr/sbin/nginx"
START_TIMEOUT = 15.0
STOP_TIMEOUT = 10.0
# Tries when a port picked for loopback was taken between the pick and the bind.
PORT_TRIES = 5


class NginxError(RuntimeError):
    pass


def free_port(address="127.0.0.1"):
    """A TCP port on address that nothing listens on right now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((address, 0))
        return s.getsockname()[1]


CONFIG = """\
# Written by the end-to-end tests; nothing here is read from /etc/nginx.
master_process off;
daemon off;
worker_processes 1;
pid {pid};
error_log {error_log} info;

events {{
    worker_connections 64;
}}

http {{
    access_log {access_log};
    client_body_temp_path {tmp}/body;
    proxy_temp_path {tmp}/proxy;
    fastcgi_temp_path {tmp}/fastcgi;
    uwsgi_temp_path {tmp}/uwsgi;
    scgi_temp_path {tmp}/scgi;
    types {{
        text/html html;
        text/plain txt;
        application/octet-stream bin;
    }}
    default_type application/octet-stream;
    # No version in headers or error pages, so byte counts do not change
    # with the nginx release.
    server_tokens off;
    sendfile off;

    server {{
        listen {address}:{port};
        root {root};
{locations}
    }}
}}
"""


class Nginx:
    def __init__(self, pages, locations="", address="127.0.0.1", port=None, netns=None):
        """pages: {relative path: bytes} served from the document root;
        locations: extra lines for the server block; port None picks a free one
        (loopback only: inside a namespace give the port)."""
        if port is None and netns is not None:
            raise ValueError("give a port when nginx runs in a namespace")
        self.pages = dict(pages)
        self.locations = locations
        self.address = address
        self.port = port
        self.netns = netns
        self.dir = None
        self.proc = None

    # ----- paths -----

    def path(self, name):
        return os.path.join(self.dir, name)

    @property
    def root(self):
        return self.path("html")

    def url(self, path="/"):
        return f"http://{self.address}:{self.port}{path}"

    def error_log(self):
        try:
            with open(self.path("error.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def access_log(self):
        """The request lines nginx logged, oldest first."""
        try:
            with open(self.path("access.log"), encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    # ----- life cycle -----

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="tevrin-nginx-")
        os.makedirs(self.path("tmp"))
        for rel, data in self.pages.items():
            target = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
        os.makedirs(self.root, exist_ok=True)
        fixed_port = self.port is not None
        for _ in range(1 if fixed_port else PORT_TRIES):
            if not fixed_port:
                self.port = free_port(self.address)
            if self._start_once():
                return
        raise NginxError(f"nginx could not bind a port on {self.address}:\n{self.error_log()}")

    def _start_once(self):
        """Starts nginx on self.port; False when that port was taken meanwhile."""
        with open(self.path("nginx.conf"), "w", encoding="utf-8") as f:
            f.write(CONFIG.format(pid=self.path("nginx.pid"), error_log=self.path("error.log"),
                                  access_log=self.path("access.log"), tmp=self.path("tmp"),
                                  address=self.address, port=self.port, root=self.root,
                                  locations=self.locations))
        argv = [NGINX, "-p", self.dir, "-c", self.path("nginx.conf"),
                "-e", self.path("error.log")]
        if self.netns is not None:
            argv = ["ip", "netns", "exec", self.netns] + argv
        with open(self.path("stderr.log"), "ab") as err:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                         cwd=self.dir)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self._pid_file_names_us():
                return True
            if self.proc.poll() is not None:
                self.proc = None
                if "Address already in use" in self.error_log():
                    return False
                raise NginxError(f"nginx ended at start:\n{self.error_log()}")
            time.sleep(0.02)
        log = self.error_log()
        self.stop()
        raise NginxError(f"nginx wrote no pid file in {START_TIMEOUT:g} s:\n{log}")

    def _pid_file_names_us(self):
        try:
            with open(self.path("nginx.pid"), encoding="ascii") as f:
                text = f.read()
        except OSError:
            return False
        # ip netns exec replaces itself with nginx, so the pid is our child's.
        return text.endswith("\n") and text.strip() == str(self.proc.pid)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        """Stops nginx (SIGQUIT: finish what is under way, then SIGKILL) and removes
        its folder. Never raises."""
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.send_signal(signal.SIGQUIT)
                try:
                    self.proc.wait(timeout=STOP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
            self.proc.wait()
            self.proc = None
        if self.dir and not os.environ.get("TEVRIN_E2E_KEEP"):
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None
