"""A real NetworkManager in a network namespace of its own, on a private system bus.

    with NetworkManagerNs("a") as nm:
        nm.nmcli("connection", "add", ...)
        subprocess.run(["ip", "netns", "exec", nm.ns, ...], env=nm.environ())

Made and torn down by the test; nothing of the machine's own network is touched:
the daemon's /run and /var/lib/NetworkManager are folders of the test (bind mounts
in a mount namespace of its own), its /sys is read-only (else it waits for udev
forever), and its bus is a dbus-daemon of the test. Needs root.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

DBUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={sock}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
"""

NM_CONFIG = """[main]
plugins=keyfile
auth-polkit=false
dns=none
rc-manager=unmanaged
systemd-resolved=false
hostname-mode=none
no-auto-default=*
dhcp=internal

[keyfile]
path={keyfiles}

[connectivity]
enabled=false
"""

READY_TIMEOUT = 15.0


class NetManError(RuntimeError):
    pass


def available():
    """None when a NetworkManager can be made here, else the reason why not."""
    if os.geteuid() != 0:
        return "needs root (network namespaces, mounts, TUN devices)"
    for tool in ("NetworkManager", "nmcli", "dbus-daemon", "ip", "unshare"):
        if shutil.which(tool, path="/usr/sbin:/usr/bin:/sbin:/bin") is None:
            return f"needs {tool} (scripts/setup --tests installs network-manager, dbus, iproute2)"
    if not os.path.exists("/dev/net/tun"):
        return "needs /dev/net/tun"
    return None


class NetworkManagerNs:
    def __init__(self, tag):
        self.ns = f"tevrin-nm{tag}-{os.getpid()}"
        self.dir = tempfile.mkdtemp(prefix="tevrin-nm-")
        self.sock = os.path.join(self.dir, "bus.sock")
        self.address = "unix:path=" + self.sock
        self.bus = None
        self.daemon = None
        self._ns_made = False

    def environ(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self.address
        return env

    # ----- set-up and tear-down -----

    def __enter__(self):
        try:
            self._up()
        except BaseException:
            self._down()
            raise
        return self

    def __exit__(self, *exc):
        self._down()

    def _up(self):
        for sub in ("run", "varlib", "keyfiles"):
            os.makedirs(os.path.join(self.dir, sub), mode=0o700)
        config = os.path.join(self.dir, "bus.conf")
        with open(config, "w") as f:
            f.write(DBUS_CONFIG.format(sock=self.sock))
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                     "--print-address=1"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if not self.bus.stdout.readline().strip():
            raise NetManError("dbus-daemon did not start")
        subprocess.run(["ip", "netns", "add", self.ns], check=True)
        self._ns_made = True
        subprocess.run(["ip", "-n", self.ns, "link", "set", "lo", "up"], check=True)
        self.start_daemon()

    def start_daemon(self):
        conf = os.path.join(self.dir, "nm.conf")
        with open(conf, "w") as f:
            f.write(NM_CONFIG.format(keyfiles=os.path.join(self.dir, "keyfiles")))
        script = ("mount --bind {d}/run /run && mount --bind {d}/varlib /var/lib/NetworkManager"
                  " && mount -o remount,bind,ro /sys && exec NetworkManager --no-daemon"
                  " --config={conf} --state-file={d}/varlib/NetworkManager.state"
                  " --pid-file={d}/run/nm.pid").format(d=self.dir, conf=conf)
        log = open(os.path.join(self.dir, "nm.log"), "ab")
        self.daemon = subprocess.Popen(
            ["ip", "netns", "exec", self.ns, "unshare", "-m", "--propagation", "private",
             "sh", "-c", script], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            env=self.environ())
        log.close()
        deadline = time.monotonic() + READY_TIMEOUT
        while time.monotonic() < deadline:
            if self.daemon.poll() is not None:
                raise NetManError("NetworkManager ended at start: " + self.log())
            out = self._busctl_startup()
            if out == "false":
                return
            time.sleep(0.05)
        raise NetManError("NetworkManager did not become ready: " + self.log())

    def _busctl_startup(self):
        r = subprocess.run(["dbus-send", "--print-reply=literal", "--bus=" + self.address,
                            "--dest=org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                            "org.freedesktop.DBus.Properties.Get",
                            "string:org.freedesktop.NetworkManager", "string:Startup"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None
        return r.stdout.split()[-1] if r.stdout.split() else None

    def stop_daemon(self):
        """Ends NetworkManager (SIGTERM) and waits for it; the namespace stays."""
        if self.daemon is not None and self.daemon.poll() is None:
            self.daemon.send_signal(signal.SIGTERM)
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()

    def _down(self):
        self.stop_daemon()
        if self._ns_made:
            subprocess.run(["ip", "netns", "del", self.ns], capture_output=True)
            self._ns_made = False
        if self.bus is not None:
            if self.bus.poll() is None:
                self.bus.terminate()
                self.bus.wait()
            self.bus.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.dir, "nm.log"), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return "(no log)"

    # ----- asking it -----

    def nmcli(self, *args, check=True):
        r = subprocess.run(["nmcli", *args], capture_output=True, text=True, env=self.environ(),
                           stdin=subprocess.DEVNULL, timeout=30)
        if check and r.returncode != 0:
            raise NetManError(f"nmcli {' '.join(args)}: {r.stderr.strip()}\n{self.log()}")
        return r.stdout

    def active(self, field="NAME,DEVICE,STATE"):
        """Rows of `nmcli connection show --active`, each a list of fields."""
        out = self.nmcli("-t", "-f", field, "connection", "show", "--active")
        return [row.split(":") for row in out.splitlines() if row]

    def device_state(self, ifname):
        out = self.nmcli("-t", "-f", "DEVICE,STATE,CONNECTION", "device", check=False)
        for row in out.splitlines():
            parts = row.split(":")
            if parts and parts[0] == ifname:
                return parts[1:]
        return None
