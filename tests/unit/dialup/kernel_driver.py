#!/usr/bin/env python3
"""Runs the dial-up layer's real-kernel tests on a fakemodem line.

kernel_driver.py --fakemodem PATH --line-dir DIR --test PATH [gtest args]

Brings a line up with DIR/line.py, runs the test program inside the line's
namespace A (ip netns exec, so it sees that namespace's /sys), then checks
that the program's hang-up ended fakemodem cleanly. Exits 77 (skipped) when
not root or the machine lacks TUN or ip.
"""

import argparse
import os
import shutil
import subprocess
import sys

SKIP = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fakemodem", required=True)
    parser.add_argument("--line-dir", required=True)
    parser.add_argument("--test", required=True)
    args, gtest_args = parser.parse_known_args()

    if os.geteuid() != 0:
        print("SKIP: the real-kernel dial-up test needs root (network namespaces, TUN)")
        return SKIP
    if not os.path.exists("/dev/net/tun") or shutil.which("ip") is None:
        print("SKIP: the real-kernel dial-up test needs /dev/net/tun and ip (iproute2)")
        return SKIP

    sys.path.insert(0, args.line_dir)
    from line import Line, LineError

    try:
        with Line(args.fakemodem) as line:
            test = subprocess.run(["ip", "netns", "exec", line.ns_a, args.test, *gtest_args],
                                  env=line.environ())
            if test.returncode != 0:
                print("FAIL: the test program exited with %d" % test.returncode)
                return 1
            code = line.wait_fakemodem(timeout=5)
            if code != 0:
                print("FAIL: fakemodem was not ended by the hang-up (exit status %r)" % code)
                return 1
            if os.path.exists(line.pidfile):
                print("FAIL: fakemodem left its pid file behind")
                return 1
    except LineError as e:
        print("FAIL: %s" % e)
        return 1
    print("PASS: the layer saw the line, counted its bytes and hung it up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
