#!/usr/bin/python3
"""The first fetch of a fresh process beside curl's, side by side in one run.

A real nginx on loopback serves a 10 MiB page. Each round runs, in turns,
  - first_fetch (a fresh process that links the program's HTTP client and
    fetches the page a few times), timing each fetch from Get() to Finished();
  - curl --http1.0 -o /dev/null of the same address, timed by its own
    time_total (name lookup, connection and transfer, without its start-up);
once with the name localhost (looked up through /etc/hosts, as a user's
address would be; curl answers localhost itself without the system's
resolver) and once with the literal 127.0.0.1 (no lookup at all). It prints
the medians and the first fetch's ratio to curl.

    /usr/bin/python3 bench/http/first_fetch.py --driver build/bench/http/first_fetch [--runs 21]

Given --driver more than once (say a build before a change and one after),
it runs them all in the same rounds, in turns, and prints a row for each.

It prints what it measured; it does not judge.
"""

import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "e2e"))
from nginx import Nginx  # noqa: E402

PAGE = "/10MiB.bin"
PAGE_BYTES = 10 * 1024 * 1024
FETCHES = 4  # per process: the first, and the rest for comparison
TIMEOUT = 60


def ours(driver, url):
    """[(ms, ms to connected, minor faults)] of each fetch of one process."""
    out = subprocess.run([driver, url, str(FETCHES)], capture_output=True, text=True,
                         timeout=TIMEOUT, check=True).stdout
    fetches = []
    for line in out.splitlines():
        _, _, ms, connected_ms, size, faults = line.split()
        if int(size) != PAGE_BYTES:
            raise RuntimeError(f"first_fetch got {size} bytes")
        fetches.append((float(ms), float(connected_ms), int(faults)))
    if len(fetches) != FETCHES:
        raise RuntimeError(f"first_fetch printed {out!r}")
    return fetches


def curl(url):
    out = subprocess.run(["curl", "--http1.0", "--noproxy", "*", "-s", "-o", "/dev/null",
                          "-w", "%{time_total} %{size_download}", url],
                         capture_output=True, text=True, timeout=TIMEOUT, check=True).stdout
    seconds, size = out.split()
    if int(size) != PAGE_BYTES:
        raise RuntimeError(f"curl got {size} bytes")
    return float(seconds) * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", required=True, action="append",
                        help="the first_fetch program (may be given more than once)")
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    drivers = [os.path.abspath(d) for d in args.driver]

    with Nginx({PAGE.lstrip("/"): os.urandom(PAGE_BYTES)}) as web:
        hosts = {"localhost": web.url(PAGE).replace(web.address, "localhost", 1),
                 "127.0.0.1": web.url(PAGE)}
        results = {(host, driver): {"first": [], "connected": [], "faults": [], "rest": []}
                   for host in hosts for driver in drivers}
        curls = {host: [] for host in hosts}
        steps = [(host, tool) for host in hosts for tool in drivers + ["curl"]]
        # One round unmeasured: the page and the programs into the caches.
        for host, url in hosts.items():
            for driver in drivers:
                ours(driver, url)
            curl(url)
        for n in range(args.runs):
            # Alternate the order, so neither side always runs right after the other.
            for host, tool in (steps if n % 2 == 0 else list(reversed(steps))):
                if tool == "curl":
                    curls[host].append(curl(hosts[host]))
                    continue
                r = results[(host, tool)]
                fetches = ours(tool, hosts[host])
                r["first"].append(fetches[0][0])
                r["connected"].append(fetches[0][1])
                r["faults"].append(fetches[0][2])
                r["rest"].append(statistics.median(f[0] for f in fetches[1:]))

    med = statistics.median
    print(f"The first 10 MiB fetch in a fresh process beside curl, nginx on loopback, "
          f"medians of {args.runs} runs")
    print(f"{'address':<11} {'first fetch':>12} {'(connected)':>12} {'(faults)':>9} "
          f"{'fetches 2-' + str(FETCHES):>12} {'curl':>9} {'first/curl':>11}"
          + ("  driver" if len(drivers) > 1 else ""))
    for (host, driver), r in results.items():
        c = med(curls[host])
        print(f"{host:<11} {med(r['first']):9.2f} ms {med(r['connected']):9.2f} ms "
              f"{med(r['faults']):9.0f} {med(r['rest']):9.2f} ms {c:6.2f} ms "
              f"{med(r['first']) / c:10.2f}x" + (f"  {driver}" if len(drivers) > 1 else ""))


if __name__ == "__main__":
    main()
