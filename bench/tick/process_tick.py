#!/usr/bin/python3
"""What the whole process costs per tick: tevrin in the tray beside two floors.

On a private Xvfb + openbox + trayer desktop, with a fake modem's PPP link up
(every program in the line's namespace, reading its /sys), it runs side by side
for the same stretch of time:
  - floor_plain: a timerfd wakes it once a second and it preads the link's
    tx_bytes and rx_bytes, nothing more;
  - floor_qt: the floor of the toolkit, a Qt Widgets program with an icon in
    the tray whose precise 1000 ms QTimer does the same two preads;
  - tevrin started in the tray, keep-alive on with an expected amount of 0 Kb,
    so that every tick runs its whole course (session clock, figures) and none
    fetches.

By default it measures CPU time: the time on a CPU of all the threads of each
process (the first field of /proc/PID/task/TID/schedstat, in ns), over
--rounds rounds of --seconds seconds, and prints each round and the whole,
per second (one tick a second) and as ratios to both floors.

With --callgrind, tevrin and floor_qt run under valgrind's callgrind instead:
the counts are zeroed after the start, and dumped after --seconds; it prints
the instructions per tick (ticks: the calls of QTimer::timerEvent), which do
not depend on how busy the machine is.

    /usr/bin/python3 bench/tick/process_tick.py --build build-rel [--seconds 60] [--rounds 5]
    /usr/bin/python3 bench/tick/process_tick.py --build build-rel --callgrind [--seconds 60]

With --tevrin given more than once (an older build beside the new one), each
runs beside the others and gets its own ratios. With --links N, N more links
(TUN devices, down, which tevrin does not watch) are in the namespace. Needs
root (the line's namespaces). It prints what it measured; it does not judge.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "fixtures", "fakemodem"))
from harness import Desktop, write_reg  # noqa: E402
from line import Line  # noqa: E402

OPTION = "HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option"
CONNECTED = "8192 Connected/Online"
SHOWN_TITLE = re.compile("Tevrin.*")
TIMEOUT = 60.0


POLL_SYSCALLS = {7: "poll", 271: "ppoll"}  # x86-64


def polled_fds(pid):
    """How many descriptors the UI thread polls while it waits: the third
    field of /proc/PID/syscall (nfds) when it is blocked in poll or ppoll.
    None if it was not seen waiting there."""
    deadline = time.monotonic() + 5.0
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/syscall") as f:
                fields = f.read().split()
        except OSError:
            return None
        if fields and fields[0].isdigit() and int(fields[0]) in POLL_SYSCALLS:
            return int(fields[2], 16)
        time.sleep(0.05)
    return None


def cpu_ns(pid):
    """Time on a CPU so far of all the live threads of a process, in ns."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:  # the thread ended meanwhile
            continue
    return total


def add_links(ns, count):
    # Persistent TUN devices, which every kernel here has (the dummy module may be missing).
    batch = "".join(f"tuntap add dev tick{i} mode tun\n" for i in range(count))
    subprocess.run(["ip", "-n", ns, "-batch", "-"], input=batch, text=True, check=True)


def callgrind_totals(path):
    """(instructions, calls of QTimer::timerEvent) in a callgrind dump."""
    instructions = ticks = 0
    want_calls = False
    with open(path) as f:
        for text in f:
            if text.startswith("summary:") or text.startswith("totals:"):
                instructions = int(text.split()[1])
            elif text.startswith("cfn="):
                want_calls = "QTimer::timerEvent(" in text
            elif want_calls and text.startswith("calls="):
                ticks += int(text[6:].split()[0])
                want_calls = False
    return instructions, ticks


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="a Release build tree")
    parser.add_argument("--tevrin", action="append",
                        help="default: BUILD/src/shell/qt/tevrin; given more than once, each runs "
                        "beside the others (an older build, say)")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of a round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5.0,
                        help="seconds between start-up and the count")
    parser.add_argument("--links", type=int, default=0, help="more links in the namespace")
    parser.add_argument("--callgrind", action="store_true",
                        help="count instructions under callgrind instead of CPU time")
    parser.add_argument("--keep", help="with --callgrind, a folder to copy the dumps into "
                        "(for callgrind_annotate)")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: the fake modem makes network namespaces and TUN devices")
    if not any(shutil.which("pppd", path=p) for p in ("/usr/sbin", "/sbin")):
        sys.exit("needs pppd: without it tevrin does not watch the line")
    build = os.path.abspath(args.build)
    tevrins = [os.path.abspath(p)
               for p in args.tevrin or [os.path.join(build, "src", "shell", "qt", "tevrin")]]
    floor_plain = os.path.join(build, "bench", "tick", "floor_plain")
    floor_qt = os.path.join(build, "bench", "tick", "floor_qt")
    fakemodem = os.path.join(build, "tests", "fixtures", "fakemodem", "fakemodem")

    with Line(fakemodem) as line, Desktop(tray=True) as desk:
        if args.links:
            add_links(line.ns_a, args.links)
        in_line = ["ip", "netns", "exec", line.ns_a]
        dumps = desk.root_dir
        grind = []
        if args.callgrind:
            # The pipes callgrind_control talks through, in the desktop's folder;
            # their names hold the user's name of the desktop's environment.
            vgdb = f"--vgdb-prefix={dumps}/vgdb"
            grind = ["valgrind", "--tool=callgrind", vgdb, "--compress-strings=no",
                     "--compress-pos=no"]

        def wrapped(name, argv):
            if not grind:
                return in_line + argv
            return in_line + grind + [f"--callgrind-out-file={dumps}/{name}.out"] + argv

        programs = []  # (name, app)
        if not grind:
            app = desk.launch(in_line + [floor_plain, line.if_a])
            programs.append(("floor_plain", app))
        app = desk.launch(wrapped("floor_qt", [floor_qt, line.if_a]))
        desk.wait_for_tray_icon("floor_qt", app.pid, TIMEOUT)
        programs.append(("floor_qt", app))
        for n, path in enumerate(tevrins):
            name = "tevrin" if len(tevrins) == 1 else f"tevrin{n + 1}"
            profile = desk.new_profile(name)
            write_reg(profile.hive, {OPTION: {"Web": "http://10.64.0.2/", "ByteCheck": "0",
                                              "Interval": "10", "Tevrin": 1,
                                              "StartMinimized": 1}})
            app = desk.launch(wrapped(name, [path]), profile=profile)
            desk.wait_for_tray_icon(pid=app.pid, timeout=TIMEOUT)
            app.wait_for_log(CONNECTED, TIMEOUT)
            programs.append((name, app))
            print(f"{name}: {path}, in the tray")
        time.sleep(args.settle)
        for name, app in programs:
            if not app.running():
                sys.exit(f"{name} ended early: {app.stderr()}")
            # A window on screen is written to each second (its title's clock):
            # the figures would be of another program state.
            if not name.startswith("floor") and desk.windows_titled(SHOWN_TITLE, pid=app.pid):
                sys.exit(f"{name} shows its window instead of starting in the tray")
        # What each UI thread's poll set holds: each descriptor there is
        # polled again at every wake-up.
        print("descriptors the UI thread polls: " +
              ", ".join(f"{name} {polled_fds(app.pid)}" for name, app in programs))
        floors = [name for name, _ in programs if name.startswith("floor")]
        ours = [name for name, _ in programs if not name.startswith("floor")]

        if grind:
            for _, app in programs:
                subprocess.run(["callgrind_control", vgdb, "-z", str(app.pid)], check=True,
                               capture_output=True, env=desk.base_env())
            start = time.monotonic()
            time.sleep(args.seconds)
            for _, app in programs:
                subprocess.run(["callgrind_control", vgdb, "-d", str(app.pid)], check=True,
                               capture_output=True, env=desk.base_env())
            seconds = time.monotonic() - start
            print(f"instructions per tick over {seconds:.0f} s under callgrind "
                  f"({args.links} more links)")
            per_tick = {}
            for name, app in programs:
                found = sorted(glob.glob(f"{dumps}/{name}.out.*"), key=os.path.getmtime)
                if not found:
                    sys.exit(f"no dump of {name} in {dumps}: {os.listdir(dumps)}; "
                             f"{app.stderr()[-2000:]}")
                instructions, ticks = callgrind_totals(found[-1])
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(found[-1], os.path.join(args.keep, f"{name}.out"))
                per_tick[name] = instructions / max(ticks, 1)
                print(f"  {name:10s} {per_tick[name]:10.0f} ({instructions} in {ticks} ticks)")
            for name in ours:
                print(f"  {name} / floor_qt: {per_tick[name] / per_tick['floor_qt']:.3f}x, "
                      f"{per_tick[name] - per_tick['floor_qt']:+.0f} a tick")
            return

        totals = {name: 0 for name, _ in programs}
        elapsed = 0.0
        print(f"CPU time per second (one tick a second), all threads, {args.rounds} rounds of "
              f"{args.seconds:.0f} s side by side ({args.links} more links); µs, and each "
              "tevrin's ratio to floor_qt / floor_plain")
        print(f"  {'round':>5s} " + " ".join(f"{name:>11s}" for name, _ in programs))

        def row(label, rate):
            return (f"  {label:>5s} " + " ".join(f"{rate[name]:11.1f}" for name, _ in programs) +
                    "".join(f"   {name} {rate[name] / rate['floor_qt']:.2f}x / "
                            f"{rate[name] / rate['floor_plain']:.2f}x" for name in ours))

        for n in range(args.rounds):
            before = {name: cpu_ns(app.pid) for name, app in programs}
            start = time.monotonic()
            time.sleep(args.seconds)
            after = {name: cpu_ns(app.pid) for name, app in programs}
            seconds = time.monotonic() - start
            elapsed += seconds
            rate = {}
            for name, _ in programs:
                totals[name] += after[name] - before[name]
                rate[name] = (after[name] - before[name]) / seconds / 1000
            print(row(str(n + 1), rate))
        rate = {name: totals[name] / elapsed / 1000 for name, _ in programs}
        print(row("all", rate) + f"   over {elapsed:.0f} s; floors: {', '.join(floors)}")


if __name__ == "__main__":
    main()
