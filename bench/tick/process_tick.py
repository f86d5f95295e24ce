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
--rounds rounds of --seconds seconds. The machine's own load moves a single
process's figure by more than the differences looked for, so every program
runs --copies times at once, all of them through every round, and each
round's ratio is of the copies' totals, taken in the same seconds (a paired
comparison: what the machine does to one does it to the others). It prints
each round, then for each tevrin and each floor the median of the rounds'
ratios with a distribution-free 95% interval of that median (from the order
statistics), and the pooled ratio (all rounds' CPU time together) with a 95%
bootstrap interval over the rounds (seeded, so the same figures give the same
interval), and where --goal lies beside the Qt floor's intervals.

With --callgrind, tevrin and floor_qt run under valgrind's callgrind instead:
the counts are zeroed after the start, and dumped after --seconds; it prints
the instructions per tick (ticks: the calls of QTimer::timerEvent), which do
not depend on how busy the machine is.

    /usr/bin/python3 bench/tick/process_tick.py --build build-rel [--seconds 60] [--rounds 15] \
        [--copies 4]
    /usr/bin/python3 bench/tick/process_tick.py --build build-rel --callgrind [--seconds 60]

With --tevrin given more than once (an older build beside the new one), each
runs beside the others and gets its own ratios. With --links N, N more links
(TUN devices, down, which tevrin does not watch) are in the namespace. Needs
root (the line's namespaces). It prints what it measured; it does not judge.
"""

import argparse
import glob
import math
import os
import random
import re
import shutil
import statistics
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


def median_interval(values, confidence=0.95):
    """The median and a distribution-free interval of it: the order statistics
    k and n + 1 - k for the largest k whose binomial tail leaves at least
    `confidence` between them. None for the interval when there are too few."""
    ordered = sorted(values)
    n = len(ordered)
    below = 0.0  # P(X < k) for X ~ Binomial(n, 1/2)
    k = 0
    while True:
        nxt = below + math.comb(n, k) / 2 ** n
        if 1 - 2 * nxt < confidence:
            break
        below = nxt
        k += 1
    interval = (ordered[k - 1], ordered[n - k]) if k >= 1 else None
    return statistics.median(ordered), interval


def pooled_interval(ours, floor, resamples=10000, confidence=0.95):
    """Pooled ratio sum(ours) / sum(floor) over the rounds, with a percentile
    bootstrap interval that draws whole rounds (seeded)."""
    pick = random.Random(24)
    n = len(ours)
    ratios = []
    for _ in range(resamples):
        drawn = [pick.randrange(n) for _ in range(n)]
        ratios.append(sum(ours[i] for i in drawn) / sum(floor[i] for i in drawn))
    ratios.sort()
    tail = (1 - confidence) / 2
    return (sum(ours) / sum(floor),
            (ratios[int(tail * resamples)], ratios[int((1 - tail) * resamples) - 1]))


def where_goal(goal, *intervals):
    """Where the goal lies beside intervals: above, below or inside them."""
    if all(i is not None and i[1] < goal for i in intervals):
        return f"{goal:.2f}x lies above both intervals"
    if all(i is not None and i[0] > goal for i in intervals):
        return f"{goal:.2f}x lies below both intervals"
    return f"{goal:.2f}x lies inside an interval: these rounds cannot tell"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="a Release build tree")
    parser.add_argument("--tevrin", action="append",
                        help="default: BUILD/src/shell/qt/tevrin; given more than once, each runs "
                        "beside the others (an older build, say)")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of a round")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--copies", type=int, default=4,
                        help="copies of each program that run at once (CPU time only)")
    parser.add_argument("--goal", type=float, default=1.2,
                        help="a ratio to the Qt floor to set beside the intervals")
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

        copies = 1 if grind else max(1, args.copies)
        programs = []  # (name, app): a copy's name is its program's
        for copy in range(copies):
            if not grind:
                app = desk.launch(in_line + [floor_plain, line.if_a])
                programs.append(("floor_plain", app))
            app = desk.launch(wrapped("floor_qt", [floor_qt, line.if_a]))
            desk.wait_for_tray_icon("floor_qt", app.pid, TIMEOUT)
            programs.append(("floor_qt", app))
            for n, path in enumerate(tevrins):
                name = "tevrin" if len(tevrins) == 1 else f"tevrin{n + 1}"
                # A profile each, so that each copy has a single-instance lock of its own.
                profile = desk.new_profile(f"{name}-{copy + 1}")
                write_reg(profile.hive, {OPTION: {"Web": "http://10.64.0.2/", "ByteCheck": "0",
                                                  "Interval": "10", "Tevrin": 1,
                                                  "StartMinimized": 1}})
                app = desk.launch(wrapped(name, [path]), profile=profile)
                desk.wait_for_tray_icon(pid=app.pid, timeout=TIMEOUT)
                app.wait_for_log(CONNECTED, TIMEOUT)
                programs.append((name, app))
                if copy == 0:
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
        names = list(dict.fromkeys(name for name, _ in programs))
        first = {name: next(app for n, app in programs if n == name) for name in names}
        print("descriptors the UI thread polls: " +
              ", ".join(f"{name} {polled_fds(first[name].pid)}" for name in names))
        floors = [name for name in names if name.startswith("floor")]
        ours = [name for name in names if not name.startswith("floor")]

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

        print(f"CPU time per second of one copy (one tick a second), all threads, µs; "
              f"{copies} copies of each program at once, {args.rounds} rounds of "
              f"{args.seconds:.0f} s ({args.links} more links, load average "
              f"{os.getloadavg()[0]:.1f} at the start, {os.cpu_count()} CPUs); and each "
              "tevrin's ratio to the floors, of the copies' totals")
        print(f"  {'round':>5s} " + " ".join(f"{name:>11s}" for name in names))
        # Each program's CPU time per round, all its copies together, in ns.
        used = {name: [] for name in names}
        lengths = []

        def per_copy_us(ns, seconds):
            return ns / copies / seconds / 1000

        def ratios_text(rate):
            return "".join(f"   {name} " + " / ".join(f"{rate[name] / rate[floor]:.3f}x"
                                                       for floor in floors) for name in ours)

        for n in range(args.rounds):
            # Read in turn forwards and backwards, so that no program's count
            # is always taken last.
            order = programs if n % 2 == 0 else programs[::-1]
            before = [(name, cpu_ns(app.pid)) for name, app in order]
            start = time.monotonic()
            time.sleep(args.seconds)
            after = [(name, cpu_ns(app.pid)) for name, app in order]
            seconds = time.monotonic() - start
            lengths.append(seconds)
            spent = {name: 0 for name in names}
            for (name, b), (_, a) in zip(before, after):
                spent[name] += a - b
            for name in names:
                used[name].append(spent[name])
            rate = {name: per_copy_us(spent[name], seconds) for name in names}
            print(f"  {n + 1:5d} " + " ".join(f"{rate[name]:11.1f}" for name in names) +
                  ratios_text(rate))
        elapsed = sum(lengths)
        rate = {name: per_copy_us(sum(used[name]), elapsed) for name in names}
        print(f"  {'all':>5s} " + " ".join(f"{rate[name]:11.1f}" for name in names) +
              ratios_text(rate) + f"   over {elapsed:.0f} s; floors: {', '.join(floors)}")
        for name in ours:
            for floor in floors:
                rounds = [o / f for o, f in zip(used[name], used[floor])]
                median, m_int = median_interval(rounds)
                pooled, p_int = pooled_interval(used[name], used[floor])
                m_text = (f"95% interval {m_int[0]:.3f}x-{m_int[1]:.3f}x" if m_int
                          else "too few rounds for an interval")
                line = (f"  {name} / {floor}: median of the rounds {median:.3f}x ({m_text}); "
                        f"pooled {pooled:.3f}x (bootstrap 95% {p_int[0]:.3f}x-{p_int[1]:.3f}x); "
                        f"rounds {min(rounds):.3f}x-{max(rounds):.3f}x, "
                        f"sd {statistics.pstdev(rounds):.3f}")
                if floor == "floor_qt":
                    line += f"; {where_goal(args.goal, m_int, p_int)}"
                print(line)

if __name__ == "__main__":
    main()
