#!/usr/bin/env bash
# Runs a Windows test program headless under Wine, in a prefix beside it
# (created on the first run). Usage: run_wine.sh PROGRAM.exe [ARGS...]
set -eu
program=$1
shift
export WINEPREFIX="$(cd "$(dirname "$program")" && pwd)/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
# The program's status is kept past a failure, and the server is waited for
# either way, so that no wineserver outlives the test.
status=0
"$wine" "$program" "$@" || status=$?
"${wine%/*}/wineserver" -w 2>/dev/null || true
exit $status
