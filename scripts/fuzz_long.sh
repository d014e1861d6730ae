#!/usr/bin/env bash
# A long run of the entry points' fuzz targets: builds them under the
# sanitizers in build/fuzz (a folder of its own, so that no other build
# replaces a binary under a running fuzzer), then runs each target for
# SECONDS (default 1800), all at once, one process each. The corpus of each
# grows in build/fuzz/long/<plug-in>/corpus from the seeds in
# tests/fuzz/corpus/<plug-in>; a failing input is written next to it.
# Usage: scripts/fuzz_long.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DSORVANE_NATIVE_ONLY=ON -DSORVANE_SANITIZE=ON >/dev/null
# One target per plug-in that the build makes (tests/fuzz/CMakeLists.txt).
targets=$(cmake --build "$build" --target help | grep -o 'fuzz_[a-z_]*' | sort -u)
[ -n "$targets" ] || { echo "no fuzz targets configured in $build" >&2; exit 1; }
cmake --build "$build" -j 6 --target $targets

pids=()
for target in $targets; do
    plugin=${target#fuzz_}
    work=$build/long/$plugin
    mkdir -p "$work/corpus"
    seeds=tests/fuzz/corpus/$plugin
    [ -d "$seeds" ] || seeds=
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" $seeds \
        >"$work/log" 2>&1 &
    pids+=($!)
    echo "$target: running for $seconds s, log in $work/log"
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for target in $targets; do
    plugin=${target#fuzz_}
    work=$build/long/$plugin
    echo "== $plugin: $(grep -E '^#[0-9]+' "$work/log" | tail -1)"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$work/log" || true
    ls "$work" | grep -E '^(crash|leak|timeout|oom)-' | sed 's/^/   finding: /' || true
done
exit $status
