#!/usr/bin/env bash
# The Windows build's tests run under Wine, on the prefix named by WINEPREFIX
# (one of the build folder's own, which this script makes and removes):
#   wine.sh start              a fresh prefix (the tests' set-up)
#   wine.sh run PROGRAM ARGS   PROGRAM under Wine; its exit status is ours
#   wine.sh end                ends the prefix's wineserver, removes the prefix
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the tests own prefix}"
export WINEPREFIX
# Quiet, no Mono or Gecko installer (mscoree, mshtml), and no menu entries or
# file associations written into the user's home (winemenubuilder).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Ends the prefix's wineserver with whatever still runs there, and waits until
# it has gone, so that nothing writes into the prefix while it is removed.
end_server() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w
  fi
}

case "${1:-}" in
  start)
    # A prefix left behind by a run that was stopped goes first.
    end_server
    rm -rf "$WINEPREFIX"
    # The wineserver and the prefix's own processes outlive wineboot and keep
    # its output open, which would hold ctest a few seconds after every set-up:
    # they get a file, which is shown after.
    status=0
    wineboot -i >"$WINEPREFIX-boot.log" 2>&1 || status=$?
    cat "$WINEPREFIX-boot.log"
    exit "$status"
    ;;
  run)
    shift
    exec wine "$@"
    ;;
  end)
    end_server
    rm -rf "$WINEPREFIX" "$WINEPREFIX-boot.log"
    ;;
  *)
    echo "usage: wine.sh start | run PROGRAM [ARGS...] | end" >&2
    exit 2
    ;;
esac
