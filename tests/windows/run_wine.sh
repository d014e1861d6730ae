#!/usr/bin/env bash
# Runs a Windows test program headless under Wine, in a prefix beside it
# (created on the first run). Usage: run_wine.sh PROGRAM.exe [ARGS...]
# Wine's messages are off unless SORVANE_WINEDEBUG names the channels.
set -eu
program=$1
shift
export WINEPREFIX="$(cd "$(dirname "$program")" && pwd)/wine-prefix"
export WINEDEBUG=${SORVANE_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver="${wine%/*}/wineserver"

# The prefix is made on its own, before the program runs, and checked: a
# wineboot that dies part way leaves a prefix without kernel32.dll, and the
# program then fails to start for reasons that are not its own. A prefix
# that comes out incomplete is made once more, with Wine's messages shown.
prefix_ready() { [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; }
make_prefix() {
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init || true
    "$wineserver" -w 2>/dev/null || true
}
exec 9>"$WINEPREFIX.lock"
flock 9
if ! prefix_ready; then
    WINEDEBUG=-all make_prefix >/dev/null 2>&1
    if ! prefix_ready; then
        echo "run_wine.sh: the Wine prefix came out without kernel32.dll; making it again" >&2
        WINEDEBUG=err+all make_prefix >&2
        prefix_ready || { echo "run_wine.sh: no usable Wine prefix at $WINEPREFIX" >&2; exit 1; }
    fi
fi

# The program's status is kept past a failure, and the server is waited for
# either way, so that no wineserver outlives the test.
status=0
"$wine" "$program" "$@" || status=$?
"$wineserver" -w 2>/dev/null || true
exit $status
