#!/usr/bin/env bash
# Runs the commands README.md shows, as written, from a scratch folder that
# holds links to the source tree's folders and to the build (the README's
# commands start in the project's root, with the build in build/). Every
# sh and matlab block of the README is run or skipped by a line of the
# tables below, with the reason; a block that no line names fails, as does
# a line whose command is no longer in the README. Placeholders
# (/path/to/..., DIR, task k) are filled in as the table says.
# Usage: readme_commands.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
readme=$source/README.md
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$build/readme_commands
rm -rf "$scratch"
mkdir -p "$scratch/root"
root=$scratch/root
for entry in "$source"/*; do ln -s "$entry" "$root/$(basename "$entry")"; done
rm -f "$root/build"
ln -s "$build" "$root/build"
export OCTAVE_HISTFILE=/dev/null HOME=$scratch
octave() { (cd "$root" && timeout 300 octave-cli --norc --no-history --no-window-system "$@"); }

# --- Fenced blocks: "first line of the block|what is done with it" -------------
# "python" runs the block with /usr/bin/python3 and the build's package.
# "octave" runs the block in one Octave session, in README order, after the
# placeholders are replaced (the sed expression after a second "|"; the
# folder of .mexa64 files that the MATLAB line adds holds nothing Octave loads).
blocks=$(cat <<'END'
addpath('/path/to/sorvane')     % MATLAB|skip: the release archive's .mexa64 files are for MATLAB; tests/packaging/check_toolbox_zip.sh makes the archive with this README's cpack command, unpacks it and calls the plug-ins and help from its folder in Octave
pkg install sorvane-0.2.0.tar.gz|skip: tests/packaging/check_octave_package.sh installs, loads and calls the package with the same pkg commands, in a temporary prefix so as not to install it on the machine
bash scripts/main.sh|skip: test.sh is what runs this test; main.sh takes a minute and is run on its own (the main job)
addpath('/path/to/sorvane/build')|octave|s|/path/to/sorvane/build|BUILD|g; s|/path/to/sorvane|ROOT|g
sorvane_seed(20261223 + k);|octave|1i k = 1;
Xg = candidate_vectors(qam(16, 'gray'), 2);|octave
pkg load parallel|skip: needs servers on other machines; tests/octave/test_cluster.m runs the same calls against a server on the loopback address
cmake -S . -B build && cmake --build build|skip: the build this test runs in, made by scripts/test.sh with these commands
import numpy as np, sorvane|python
/usr/bin/python3 -m build --no-isolation --wheel|skip: tests/python/test_wheel.py (the python_wheel test) runs these commands: the wheel built from the tree, installed into a fresh virtual environment and called, and pip install of the tree into another
H = rayleigh_channels(2, 2, 7, 1:200) / sqrt(2);|octave|$a assert(isequal(w.mi.per_realisation, r.mi.per_realisation) && isequal(s.mi.per_realisation, r.mi.per_realisation(151:200)), 'sorvane_ergodic: workers or a slice differ');
SORVANE_PATH=/opt/sorvane:/opt/sorvane/examples/slurm examples/slurm/submit.sh|skip: needs a Slurm cluster; the slurm_ergodic test (tests/slurm/run_slurm.sh) runs submit.sh, and the rerun of a cancelled task and the merge after it in this form (as submit.sh prints them), on munged, slurmctld and slurmd started on the loopback address
cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake|skip: the build above makes the same cross build in build/win64 (same toolchain file), whose plug-ins the windows_plugins and windows_interface tests check
END
)

# Every fenced block with a language, as "LINE<TAB>LANGUAGE<TAB>FIRST LINE";
# its text goes to $scratch/block_LINE.
listing=$(awk -v dir="$scratch" '
    /^ *```/ {
        if (open) { open = 0; next }
        open = 1; lang = $0; sub(/^ *```/, "", lang); start = NR; first = ""; next
    }
    open && lang != "" {
        line = $0; sub(/^  /, "", line)
        print line > (dir "/block_" start)
        if (first == "") { first = line; printf "%d\t%s\t%s\n", start, lang, first }
    }' "$readme")

session=$scratch/session.m
: >"$session"
used=""
while IFS=$'\t' read -r line lang first; do
    match=""
    while IFS= read -r entry; do
        key=${entry%%|*}
        case "$first" in "$key"*) match=$entry; break ;; esac
    done <<< "$blocks"
    if [ -z "$match" ]; then
        fail "README.md:$line: a $lang block that this test neither runs nor skips: $first"
        continue
    fi
    used="$used|${match%%|*}"
    action=${match#*|}
    case "$action" in
        skip:*) echo "skipped README.md:$line ($lang): $first -- ${action#skip: }" ;;
        octave*)
            edit=${action#octave}; edit=${edit#|}
            edit=${edit//BUILD/$build}; edit=${edit//ROOT/$root}
            if [ -n "$edit" ]; then sed -e "$edit" "$scratch/block_$line"; else cat "$scratch/block_$line"; fi >>"$session"
            echo "running README.md:$line ($lang) in Octave: $first" ;;
        python)
            # With the package of the build, by the interpreter it was built for.
            echo "running README.md:$line ($lang) in Python: $first"
            out=$(cd "$root" && PYTHONPATH=$build/python timeout 300 /usr/bin/python3 "$scratch/block_$line" 2>&1)
            status=$?
            echo "$out" | tail -n 5 | sed 's/^/    /'
            [ "$status" -eq 0 ] || fail "README.md:$line: the Python block exited with $status" ;;
    esac
done <<< "$listing"
while IFS= read -r entry; do
    key=${entry%%|*}
    case "$used|" in *"|$key|"*) ;; *) fail "the table names a block that is no longer in README.md: $key" ;; esac
done <<< "$blocks"

if [ -s "$session" ]; then
    # The blocks' own results, printed by the statements without a semicolon.
    cat >>"$session" <<'END'
assert(isfinite(mi) && isfinite(bound) && isfinite(se) && se > 0, 'non-finite results');
assert(bound > 0 && bound < mi && mi < 8, 'the estimate is not between the bound and the rate');
assert(isfinite(gmi) && isfinite(gmi_se) && gmi_se > 0 && isequal(size(per_bit), [1 8]), 'sorvane_gmi results');
assert(cost > 0 && gmi < 8, 'the GMI is not below the mutual information');
disp('README blocks: done');
END
    out=$(octave "$session" 2>&1)
    echo "$out" | sed 's/^/    /'
    echo "$out" | grep -q '^README blocks: done$' || fail "the README's Octave blocks did not run through"
    echo "$out" | grep -qE '^mi = [0-9.]+$' || fail "the first Octave block printed no estimate"
    echo "$out" | grep -qE '^bound = [0-9.]+$' || fail "the first Octave block printed no bound"
fi

# --- Commands in the text: "command|what is done with it" ----------------------
# The command as the README writes it (line breaks inside it read as a
# space); "run" runs it from the root in bash, and the check after a second
# "|" must then succeed on its output ($out) or on the files it made.
inline=$(cat <<'END'
octave-cli --path build/octave --path toolbox --path examples --eval "mi_vs_snr_parallel(8)"|run|echo "$out" | grep -q 'identical = 1'
cmake --install build --prefix DIR|run|[ -f "$scratch/prefix/sorvane/sorvane.mexa64" ] && [ -f "$scratch/prefix/sorvane/Contents.m" ] && [ -f "$scratch/prefix/sorvane/seeded_point.m" ]
cpack --config build/CPackConfig.cmake -G ZIP|skip: tests/packaging/check_toolbox_zip.sh runs it and checks the archive
cmake --build build --target package|skip: the same archive through the build's package target, made by check_toolbox_zip.sh's cpack call
sorvane_build('/path/to/folder')|skip: tests/packaging/check_sorvane_build.sh runs it in Octave and compares the plug-ins with this build's
/usr/libexec/octave-pserver --octave-binary=/usr/bin/octave-cli --no-auth|skip: a server for other machines; tests/octave/run_cluster.sh starts it on the loopback address for the cluster test
cmake -G "MinGW Makefiles" -S . -B build && cmake --build build|skip: on Windows itself
mex -R2017b|skip: MATLAB's mex, not installed here
GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX build/bench/kernel_bench|skip: the benchmark (minutes); kernel_bench --check is the bench_bit_identity test
kernel_bench --sse2|skip: the benchmark on the SSE2 lanes (minutes)
kernel_bench --scalar|skip: the benchmark with the scalar exp (minutes)
build/tools/exp_long|skip: 2^30 arguments a form (many minutes); tests/exp_lanes_test.cpp checks more than 10^8
mex -setup C++|skip: MATLAB's mex, not installed here
mkoctfile --mex|skip: sorvane_build's Octave branch, which check_sorvane_build.sh runs
bash scripts/test.sh|skip: what runs this test
build/bench/kernel_bench|skip: the benchmark (minutes)
kernel_bench --check|skip: the bench_bit_identity test
build/bench/kernel_bench --gmi|skip: the bit-metric benchmark (a minute); kernel_bench --check, the bench_bit_identity test, checks its bits
kernel_bench --large|skip: the L = 65,536 benchmark (hours); tests/cull_test.cpp compares a table of 65,536 points with the plain sums on sampled rows
kernel_bench --calibrate|skip: the calibration of the automatic choice (minutes)
kernel_bench --only|skip: rows of the benchmark's table (minutes)
pkg load parallel|skip: mi_vs_snr_parallel loads it itself in the run above
pserver|skip: a server for other machines, as above
octave-cli --path build/octave --path toolbox --path examples --eval ergodic|skip: half a minute on 8 workers; tests/octave/test_ergodic.m runs the example small and checks its table against sorvane_ergodic
END
)
text=$(tr '\n' ' ' <"$readme" | tr -s ' ')
while IFS= read -r entry; do
    command=${entry%%|*}
    rest=${entry#*|}
    case "$text" in *"\`$command"*) ;; *) fail "README.md no longer shows: $command"; continue ;; esac
    case "$rest" in
        skip:*) echo "skipped: $command -- ${rest#skip: }" ;;
        run\|*)
            check=${rest#run|}
            echo "running: $command"
            out=$(cd "$root" && timeout 300 bash -c "${command//DIR/$scratch/prefix}" 2>&1)
            status=$?
            echo "$out" | tail -n 5 | sed 's/^/    /'
            [ "$status" -eq 0 ] || fail "$command exited with $status"
            eval "$check" || fail "$command: its result is not what the README says"
            ;;
    esac
done <<< "$inline"

rm -rf "$scratch"
[ "$failures" -eq 0 ] && echo "README commands: all run or skipped with a reason"
exit $((failures > 0))
