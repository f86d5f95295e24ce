#!/bin/sh
# Runs bench_tick on a live PPP-typed link: a fakemodem line, with bench_tick
# inside the line's namespace (which gives it that namespace's /sys).
#   bench/tick/run_live.sh BUILD_DIR [benchmark options]
# Needs root. Without root, run BUILD_DIR/bench/tick/bench_tick directly: it
# falls back to a fixture tree and says so.
set -eu
build=${1:?usage: run_live.sh BUILD_DIR [benchmark options]}
shift
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../../tests/fixtures/fakemodem/line.py" run \
    --fakemodem "$build/tests/fixtures/fakemodem/fakemodem" -- \
    sh -c 'exec ip netns exec "$LINE_NS_A" "$0" "$@"' "$build/bench/tick/bench_tick" "$@"
