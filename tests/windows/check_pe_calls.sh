#!/usr/bin/env bash
# The Windows plug-ins call no denied function (tests/windows/denied_imports.table),
# not even those their import tables must list (check_pe_interface.sh), while
# the Windows test host runs them under Wine: Wine's relay trace logs every
# call into its DLLs with the caller's return address, and no such call to a
# denied function may return into a plug-in's image.
# Usage: check_pe_calls.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
denied=$(grep -v '^#' "$here/denied_imports.table" | sed 's/^[^:]*: //' | paste -sd '|')
plugins=$(grep -v -e '^#' -e '^[[:space:]]*$' "$here/../support/plugins.table" | awk '{print $1}')

# Only the lines that matter are kept: the trace of the whole run is some
# 10^6 lines.
trace=$build/pe_calls_trace.txt
(cd "$build" && SORVANE_WINEDEBUG=+loaddll,+relay "$here/run_wine.sh" "$build/win_host.exe" 2>&1 >"$build/pe_calls_host.txt") |
    grep -E -e 'Loaded L".*\.mexw64" at ' -e ':Call [A-Za-z0-9_]+\.[A-Za-z0-9_]+\(.*ret=[0-9a-f]+$' |
    grep -E -e 'Loaded' -e "\.($denied|malloc)\(" >"$trace"
grep -q ' 0 failed' "$build/pe_calls_host.txt" || fail "the test host failed under the trace: $(tail -n 1 "$build/pe_calls_host.txt")"

for plugin in $plugins; do
    base=$(sed -n "s/.*Loaded L\".*\\\\$plugin\.mexw64\" at \([0-9A-Fa-f]*\).*/\1/p" "$trace" | head -n 1)
    [ -n "$base" ] || { fail "$plugin.mexw64 was not loaded under the trace"; continue; }
    size=$($objdump -p "$build/$plugin.mexw64" | awk '/^SizeOfImage/ {print $2}')
    calls=$(grep ':Call ' "$trace" | sed 's/.*:Call \([A-Za-z0-9_.]*\)(.*ret=\([0-9a-f]*\)$/\1 \2/' |
        awk -v lo=$((16#$base)) -v hi=$((16#$base + 16#$size)) \
            '{ a = 0; h = tolower($2); for (i = 1; i <= length(h); ++i) a = a * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1
               if (a >= lo && a < hi) print $1 }' | sort | uniq -c)
    # malloc is traced as well, to see that the trace reaches the plug-in's
    # own calls at all.
    echo "$calls" | grep -q '\.malloc$' || fail "the trace shows no call from $plugin.mexw64"
    called=$(echo "$calls" | awk '$2 !~ /\.malloc$/ {print $2 " (" $1 " times)"}')
    if [ -n "$called" ]; then
        while read -r line; do fail "$plugin.mexw64 calls $line"; done <<< "$called"
    else
        echo "$plugin.mexw64: $(echo "$calls" | awk '$2 ~ /malloc$/ {print $1}') calls of malloc traced, none of a denied function"
    fi
done
rm -f "$trace" "$build/pe_calls_host.txt"
[ "$failures" -eq 0 ] && echo "Windows plug-ins' calls: no denied function called"
exit $((failures > 0))
