#!/usr/bin/python3
"""Start-up cost of tevrin beside the floor, a bare Qt tray program.

For each program, on a private Xvfb + openbox + trayer desktop, with fresh user
folders per run, it measures
  - the time from exec to the tray icon being shown (mapped inside the tray),
    watched through X events, not by polling;
  - the resident memory (VmRSS) once the icon is there and the process has
    been idle for a second;
  - in runs of their own, the time from exec to the first idle pass of the
    event loop: the main thread's first poll() that then waits IDLE_POLL or
    longer with nothing to do. It is seen from outside, so the program carries
    no hook for it: through `perf trace`, which reads the kernel's system-call
    tracepoints and never stops the program, where perf can run; else through
    strace, whose stops (only at execve and poll) still serialise the
    program's threads and so weigh on one that works on several;
and prints the medians of several runs and tevrin's ratio to the floor. A
window that is shown needs the font configuration read and a face loaded,
which a tray icon does not, so the shown window is measured beside the floor
showing the least window with text (minimal_tray --window). It also
times, from exec to exit, a second start of tevrin beside a running one (which
only asks the first for its window) and `tevrin --version`.

    /usr/bin/python3 bench/startup/startup.py --tevrin build/src/shell/qt/tevrin \
        --floor build/bench/startup/minimal_tray [--runs 9]

It prints what it measured; it does not judge.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "e2e"))
from harness import Desktop, IconWatch  # noqa: E402

IDLE_SECONDS = 1.0
IDLE_POLL = 0.05
TIMEOUT = 20.0
STRACE = ["strace", "-f", "--seccomp-bpf", "-qq", "-ttt", "-T", "-e", "trace=execve,poll,ppoll"]
TRACE_LINE = re.compile(r"^(\d+) +(\d+\.\d+) (.*)$")
DURATION = re.compile(r"<(\d+\.\d+)>$")
# The program's first brk() is the loader's first call, microseconds after exec.
PERF = ["perf", "trace", "-T", "-e", "brk,poll,ppoll"]
PERF_LINE = re.compile(r"^\s*(\d+\.\d+) \(\s*(\d+\.\d+) ms\): .+?/(\d+) (\w+)\(")


def perf_usable():
    try:
        return subprocess.run(PERF + ["--", "true"], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))


def fresh_profile(desk, name, hive):
    """New user folders, with hive (the settings file's text) in place unless None."""
    profile = desk.new_profile(name)
    if hive is not None:
        os.makedirs(os.path.dirname(profile.hive), mode=0o700, exist_ok=True)
        with open(profile.hive, "w", encoding="utf-8") as f:
            f.write(hive)
    return profile


def one_run(desk, watch, argv, n, hive=None):
    profile = fresh_profile(desk, f"run-{n}", hive)
    watch.drain()
    start = time.monotonic()
    app = desk.launch(argv, profile=profile)
    try:
        shown = watch.wait_for_icon(app.pid, start + TIMEOUT)
        # Idle means: the event loop is waiting and start-up work is over.
        time.sleep(IDLE_SECONDS)
        rss = rss_kib(app.pid)
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait()
        desk.apps.remove(app)
    return (shown - start) * 1000.0, rss


def first_idle_ms(trace_path):
    """From an strace -f -ttt -T log: exec to the entry of the traced program's
    first poll that waited IDLE_POLL or longer, in ms; None when there is none."""
    main, exec_at, entered = None, None, None
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for row in f:
            m = TRACE_LINE.match(row.rstrip("\n"))
            if not m:
                continue
            pid, at, call = int(m.group(1)), float(m.group(2)), m.group(3)
            if main is None:
                if call.startswith("execve(") and call.endswith(">") and " = 0 " in call:
                    main, exec_at = pid, at
                continue
            if pid != main:
                continue
            if call.startswith(("poll(", "ppoll(")):
                entered = at
            elif not call.startswith(("<... poll resumed>", "<... ppoll resumed>")):
                continue
            waited = DURATION.search(call)
            if waited and entered is not None and float(waited.group(1)) >= IDLE_POLL:
                return (entered - exec_at) * 1000.0
    return None


def first_idle_ms_perf(trace_path, pid):
    """From a perf trace -T log: the program's first brk to the entry of its main
    thread's first poll that waited IDLE_POLL or longer, in ms; None when there is none."""
    start = None
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        for row in f:
            m = PERF_LINE.match(row)
            if not m or int(m.group(3)) != pid:
                continue
            at, waited, call = float(m.group(1)), float(m.group(2)), m.group(4)
            if start is None:
                if call == "brk":
                    start = at
                continue
            if call in ("poll", "ppoll") and waited >= IDLE_POLL * 1000.0:
                return at - start
    return None


def runs(pid, path):
    try:
        return os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(path)
    except OSError:
        return False


def idle_run(desk, watch, argv, n, hive=None, perf=False):
    """Exec to the first idle pass of the event loop, in ms, of one start under
    perf trace (perf) or strace."""
    profile = fresh_profile(desk, f"idle-{n}", hive)
    trace = os.path.join(profile.root, "trace.log")
    watch.drain()
    command = PERF + ["-o", trace, "--"] if perf else STRACE + ["-o", trace]
    tracer = desk.launch(command + argv, profile=profile)
    try:
        children = f"/proc/{tracer.pid}/task/{tracer.pid}/children"
        deadline = time.monotonic() + TIMEOUT
        program = None
        # strace forks children of its own to probe the kernel first; the
        # program is the one that has exec'd it.
        while program is None and time.monotonic() < deadline:
            with open(children) as f:
                pids = [int(p) for p in f.read().split()]
            program = next((p for p in pids if runs(p, argv[0])), None)
            time.sleep(0.002)
        watch.wait_for_icon(program, deadline)
        time.sleep(IDLE_SECONDS)
        os.kill(program, signal.SIGTERM)
        tracer.wait()
    finally:
        if tracer.running():
            tracer.stop()
        desk.apps.remove(tracer)
    return first_idle_ms_perf(trace, program) if perf else first_idle_ms(trace)


def start_minimized_hive(desk, watch, argv):
    """The settings tevrin saves at its first exit, with "Start Minimized" switched on,
    or None when they hold no such switch."""
    profile = desk.new_profile("settings")
    app = desk.launch(argv, profile=profile)
    try:
        watch.wait_for_icon(app.pid, time.monotonic() + TIMEOUT)
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait()
        desk.apps.remove(app)
    try:
        with open(profile.hive, encoding="utf-8") as f:
            saved = f.read()
    except FileNotFoundError:
        return None
    switched = re.sub(r'("StartMinimized"=dword:)0+\b', r"\g<1>00000001", saved)
    return switched if switched != saved else None


def exec_to_exit_ms(desk, argv, profile):
    env = desk.base_env()
    env.update(profile.env())
    start = time.monotonic()
    subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=TIMEOUT)
    return (time.monotonic() - start) * 1000.0


def beside_a_running_copy(desk, watch, argv, runs):
    """Exec-to-exit times of a second start and of --version while a copy runs."""
    profile = desk.new_profile("running")
    app = desk.launch(argv, profile=profile)
    second, version = [], []
    try:
        watch.wait_for_icon(app.pid, time.monotonic() + TIMEOUT)
        for _ in range(runs + 1):
            second.append(exec_to_exit_ms(desk, argv, profile))
            version.append(exec_to_exit_ms(desk, argv + ["--version"], profile))
    finally:
        app.send_signal(signal.SIGTERM)
        app.wait()
        desk.apps.remove(app)
    # The first of each only fills the caches.
    return second[1:], version[1:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tevrin", required=True)
    parser.add_argument("--floor", required=True, help="the minimal_tray program")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()

    floor, tevrin = [os.path.abspath(args.floor)], [os.path.abspath(args.tevrin)]
    with Desktop(tray=True) as desk:
        watch = IconWatch(desk.display)
        try:
            # (name, argv, settings file); the first two are the floors.
            programs = [("minimal_tray (floor)", floor, None),
                        ("minimal_tray --window", floor + ["--window"], None),
                        ("tevrin, window shown", tevrin, None)]
            hive = start_minimized_hive(desk, watch, tevrin)
            if hive is not None:
                programs.append(("tevrin, in the tray", tevrin, hive))
            else:
                print("note: tevrin saved no StartMinimized setting; minimised start not measured")
            perf = perf_usable()
            results = {name: [] for name, _, _ in programs}
            idle = {name: [] for name, _, _ in programs}
            # One unmeasured start each fills the page cache and font caches.
            for n, (_, argv, hive) in enumerate(programs):
                one_run(desk, watch, argv, f"warm-{n}", hive)
            # Alternate the programs so drift on the machine hits all alike.
            for n in range(args.runs):
                for k, (name, argv, hive) in enumerate(programs):
                    results[name].append(one_run(desk, watch, argv, f"{n}-{k}", hive))
                for k, (name, argv, hive) in enumerate(programs):
                    idle[name].append(idle_run(desk, watch, argv, f"{n}-{k}", hive, perf))
            second, version = beside_a_running_copy(desk, watch, tevrin, args.runs)
        finally:
            watch.close()

    print(f"start-up to tray icon shown, and resident memory {IDLE_SECONDS:g} s later; "
          f"median of {args.runs} runs (min..max)")
    medians = {}
    for name, _, _ in programs:
        times = [t for t, _ in results[name]]
        rss = [r for _, r in results[name]]
        medians[name] = (statistics.median(times), statistics.median(rss))
        print(f"  {name:22s} {medians[name][0]:7.1f} ms ({min(times):.1f}..{max(times):.1f})"
              f"   {medians[name][1] / 1024:6.1f} MiB ({min(rss) / 1024:.1f}..{max(rss) / 1024:.1f})")
    print(f"start-up to the first idle pass of the event loop (a poll that waits "
          f"{IDLE_POLL * 1000:g} ms or more), under {'perf trace' if perf else 'strace'}; "
          f"median of {args.runs} runs (min..max)")
    idle_medians = {}
    for name, _, _ in programs:
        times = [t for t in idle[name] if t is not None]
        if not times:
            print(f"  {name:22s} no idle pass seen")
            continue
        idle_medians[name] = statistics.median(times)
        print(f"  {name:22s} {idle_medians[name]:7.1f} ms ({min(times):.1f}..{max(times):.1f})")
    # A shown window beside the floor that shows one, the tray beside the bare floor.
    for name, _, _ in programs[2:]:
        floor_name = programs[1 if "shown" in name else 0][0]
        base = medians[floor_name]
        idle_base = idle_medians.get(floor_name)
        to_idle = (f", to the first idle pass {idle_medians[name] / idle_base:.3f}x"
                   if idle_base and name in idle_medians else "")
        print(f"  {name} / {floor_name}: time {medians[name][0] / base[0]:.3f}x, "
              f"memory {medians[name][1] / base[1]:.3f}x{to_idle}")

    print(f"beside a running copy, exec to exit; median of {args.runs} runs (min..max)")
    for name, times in (("second start", second), ("tevrin --version", version)):
        print(f"  {name:22s} {statistics.median(times):7.1f} ms "
              f"({min(times):.1f}..{max(times):.1f})")


if __name__ == "__main__":
    main()
