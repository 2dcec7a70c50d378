#!/bin/sh
# Windows programs under Wine, in a Wine prefix of the build's own and with a fixed locale
# (the locale sets Wine's ANSI code page).
#   wine.sh PREFIX PROGRAM [ARGUMENT...]   runs PROGRAM
#   wine.sh PREFIX --start                 starts the prefix's wineserver and Wine's services
#                                          to stay, apart from any caller's output, so that
#                                          every program after it starts at once
#   wine.sh PREFIX --stop                  stops them
set -eu
case $1 in
  /*) WINEPREFIX=$1 ;;
  *) WINEPREFIX=$PWD/$1 ;;  # Wine takes only an absolute prefix
esac
shift
# No Mono or Gecko to install, and no menu entries or file types on the host's desktop for
# what a program under test installs.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
case "${1:-}" in
  --start)
    mkdir -p "$WINEPREFIX"
    wineserver -k 2>/dev/null || true  # one left from an earlier run
    wineserver -w
    # Kept apart from the caller's output, which a test runner waits on till it closes.
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  --stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    exec wine "$@"
    ;;
esac
