#!/usr/bin/env bash
# Runs a test program that makes windows under Wine: on an Xvfb of its own,
# in a prefix of its own made with that display (a prefix's desktop keeps
# the display it first had, and the other tests' prefix has none), both
# removed after it.
#   with_display.sh WINE_SH PROGRAM ARGS...   (WINE_SH: tests/wine/wine.sh)
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the tests own prefix}"
wine_sh=$1
shift
export WINEPREFIX="$WINEPREFIX-display"
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1024x768x24 -noreset -nolisten tcp 4>"$fifo" 2>/dev/null &
xvfb=$!
cleanup() {
  "$wine_sh" end || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
# Xvfb writes its display's number once it takes connections.
read -r number <"$fifo"
export DISPLAY=":$number"
"$wine_sh" start >/dev/null
status=0
"$wine_sh" run "$@" || status=$?
exit "$status"
