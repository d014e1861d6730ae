#!/usr/bin/env bash
# Runs the commands that README.md and the documents in docs/ show, as
# written, from a scratch folder that holds links to the source tree's
# folders and to the build (the documents' commands start in the project's
# root, with the build in build/). Every sh, matlab and python block of
# these files is run or skipped by a line of the tables below, with the
# reason; a block that no line names fails, as does a line whose block or
# command is no longer in its file. Placeholders (/path/to/..., DIR) are
# filled in as the table says. The matlab blocks are also checked for
# Octave-only syntax, as the .m files users get (check_m_files.sh).
# Usage: readme_commands.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The files, as paths from the source's root: the README first.
files="README.md"
for f in "$source"/docs/*.md "$source"/docs/*/*.md; do
    [ -f "$f" ] && files="$files ${f#"$source"/}"
done

scratch=$build/readme_commands
rm -rf "$scratch"
mkdir -p "$scratch/root" "$scratch/m_blocks"
root=$scratch/root
for entry in "$source"/*; do ln -s "$entry" "$root/$(basename "$entry")"; done
# The build, and no link through which a command's output would land in the
# source tree.
rm -f "$root/build" "$root/dist" "$root/mi_vs_snr.png" "$root/mi_vs_snr_py.png"
ln -s "$build" "$root/build"
export OCTAVE_HISTFILE=/dev/null HOME=$scratch
octave() { (cd "$root" && timeout 300 octave-cli --norc --no-history --no-window-system "$@"); }

# --- Fenced blocks: "file|first line of the block|what is done with it" -------
# "octave" runs the block in the file's Octave session, in the file's order,
# after the placeholders are replaced (the sed expression after a second
# "|"; the folder of .mexa64 files that the MATLAB line adds holds nothing
# Octave loads). The session of a file other than README.md starts with the
# path that the README's quick start sets. "python" runs the block with
# /usr/bin/python3 and the build's package, with the statement after a
# second "|" appended. "sh" runs the block in bash from the root; the check
# after a second "|" must then succeed on its output ($out) or the files it
# made.
blocks=$(cat <<'END'
README.md|addpath('/path/to/sorvane')     % MATLAB|skip: the release archive's .mexa64 files are for MATLAB; tests/packaging/check_toolbox_zip.sh makes the archive with the cpack command of docs/building.md, unpacks it and calls the plug-ins and help from its folder in Octave
README.md|pkg install sorvane-0.2.0.tar.gz|skip: tests/packaging/check_octave_package.sh installs, loads and calls the package with the same pkg commands, in a temporary prefix so as not to install it on the machine
README.md|/usr/bin/python3 -m build --no-isolation --wheel|sh|ls "$root"/dist/sorvane-*-py3-none-manylinux_2_17_x86_64.whl && [ "$(echo "$out" | tail -n 1)" = "$(sed -n 's/^project(sorvane VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] && [ -f "$HOME"/sorvane-env/lib/python3*/site-packages/sorvane/libsorvane.so ]
README.md|addpath('/path/to/sorvane/build')|octave|s|/path/to/sorvane/build|BUILD|g; s|/path/to/sorvane|ROOT|g
README.md|import numpy as np, sorvane|python|row = [c.strip() for c in [l for l in open("README.md") if l.startswith("| printed, rounded |")][0].split("|")[2:6]]; assert row == [f"{v:.4f}" for v in (mi, se, bound, g)] and bound < mi < 8 and g < mi and per_bit.shape == (8,), (row, mi, se, bound, g)
README.md|bash scripts/main.sh|skip: test.sh is what runs this test; main.sh takes a minute and is run on its own (the main job)
README.md|sorvane_seed(20261223 + k);|octave|1i k = 1;
README.md|cmake -S . -B build && cmake --build build|skip: the build this test runs in, made by scripts/test.sh with these commands
README.md|bash scripts/test.sh|skip: what runs this test
docs/bicm.md|H  = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);|octave
docs/rates.md|c = qam(64);|octave
docs/rates.md|import numpy as np, sorvane|python|assert u.bound < u.mi < s.mi < np.log2(1 + 10 ** 1.5) and abs(s.entropy - 5.5) < 1e-9 and s.per_bit.shape == (6,), (u, s)
docs/python.md|import sorvane, numpy as np|python|assert mi.shape == (3,) and 0 < mi[0] < mi[1] < mi[2] <= 8, mi
docs/building.md|cmake -S . -B build && cmake --build build|skip: the build this test runs in, made by scripts/test.sh with these commands
docs/building.md|cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake|skip: the build above makes the same cross build in build/win64 (same toolchain file), whose plug-ins the windows_plugins and windows_interface tests check
docs/python.md|import numpy as np, sorvane|python|assert bound < mi < 8 and 0 < cost and g < 8 and per_bit.shape == (8,) and se > 0, (mi, se, bound, g, cost)
docs/python.md|import functools|python
docs/python.md|# SISO 64-QAM with Maxwell-Boltzmann priors|python|assert r.bound < r.mi < 6 and r.gmi <= r.mi + 1e-12 and abs(s.mi - r.mi) < 4 * s.mi_se and r.mi_se is None, (r, s)
docs/python.md|# The MMSE matrix, the gradient and the design tools on H = [2 1; 1 1]|python|assert E.shape == G.shape == (2, 2) and (E == E.conj().T).all() and abs(np.trace(P @ P.conj().T).real - 2) < 1e-12 and (np.diff(history) >= 0).all() and abs(p.sum() - 10) < 1e-9 and 0 < rate < 8, (E, G, P, history, p, rate)
docs/python.md|# The exact posterior LLRs of BPSK over real Gaussian noise|python|assert per_bit.shape == (1,) and mi == per_bit[0] and abs(mi - 0.72145) < 0.01, (mi, per_bit)
docs/python.md|# 2 x 2 16-QAM samples with a little noise: the rates of a Gaussian-metric receiver|python|assert 0 < m.gmi <= m.mi + 1e-9 < 8 and m.mi_se > 0 and m.samples == 10_000 and m.channel.shape == m.noise.shape == (2, 2) and o.s > 0 and o.mi >= m.mi - 0.01, (m, o)
docs/python.md|PYTHONPATH=build/python /usr/bin/python3 examples/precoding.py|skip: the python_example_precoding test runs it (its assertions: the precoder's power and non-decreasing history, every rate below the capacity, mercury/waterfilling at least equal power and Gaussian waterfilling)
docs/python.md|PYTHONPATH=build/python /usr/bin/python3 examples/shaping.py|skip: the python_example_shaping test runs it (its assertions: the GMI at most the MI, every MI below log2(1 + SNR))
docs/python.md|PYTHONPATH=build/python /usr/bin/python3 examples/mi_vs_snr.py|sh|echo "$out" | grep -qE '^  sorvane is [0-9.]+ times faster$' && [ -s "$root/mi_vs_snr_py.png" ]
docs/reproducibility.md|H  = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);|octave
docs/reproducibility.md|pkg load parallel|skip: needs servers on other machines; tests/octave/test_cluster.m runs the same calls against a server on the loopback address
docs/reproducibility.md|H = rayleigh_channels(2, 2, 7, 1:200) / sqrt(2);|octave|$a assert(isequal(w.mi.per_realisation, r.mi.per_realisation) && isequal(s.mi.per_realisation, r.mi.per_realisation(151:200)), 'sorvane_ergodic: workers or a slice differ');
docs/reproducibility.md|SORVANE_PATH=/opt/sorvane:/opt/sorvane/examples/slurm examples/slurm/submit.sh|skip: needs a Slurm cluster; the slurm_ergodic test (tests/slurm/run_slurm.sh) runs submit.sh, and the rerun of a cancelled task and the merge after it in this form (as submit.sh prints them), on munged, slurmctld and slurmd started on the loopback address
docs/testing.md|bash scripts/test.sh|skip: what runs this test
docs/precoding.md|H = complex([2 1; 1 1]);|octave
docs/precoding.md|octave-cli --path build/octave --path toolbox --path examples examples/precoding.m|skip: the example_precoding test runs it (a minute)
docs/measured.md|H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]);|octave
docs/measured.md|import numpy as np, sorvane|python|assert o.mi >= r.mi and r.gmi < r.mi and abs(o.s - 1) < 0.05 and o.mi_se > 0 and r.channel.shape == r.noise.shape == (2, 2) and r.samples == 20000, (r, o)
END
)

# The results of each file's Octave session: "file|m|statement" is run at the
# end of the session, "file|sh|check" must succeed on its output ($out).
session_checks=$(cat <<'END'
README.md|m|assert(isfinite(mi) && isfinite(bound) && isfinite(se) && se > 0, 'non-finite results');
README.md|m|assert(bound > 0 && bound < mi && mi < 8, 'the estimate is not between the bound and the rate');
README.md|m|assert(isfinite(gmi) && gmi < mi && isequal(size(per_bit), [1 8]), 'sorvane_gmi results');
README.md|sh|echo "$out" | grep -qE '^mi = [0-9.]+$'
README.md|sh|echo "$out" | grep -qE '^bound = [0-9.]+$'
README.md|sh|echo "$out" | grep -qE '^gmi = [0-9.]+$'
README.md|sh|read -r table_mi table_bound table_gmi < <(awk -F'|' '/^\| printed, rounded \|/ {print $3, $5, $6}' "$source/README.md") && echo "$out" | grep -qx "mi = $table_mi" && echo "$out" | grep -qx "bound = $table_bound" && echo "$out" | grep -qx "gmi = $table_gmi"
docs/bicm.md|m|assert(isfinite(gmi) && isfinite(gmi_se) && gmi_se > 0 && isequal(size(per_bit), [1 8]), 'sorvane_gmi results');
docs/bicm.md|m|assert(cost > 0 && gmi < 8, 'the GMI is not below the mutual information');
docs/rates.md|m|assert(u.bound < u.mi && u.mi < s.mi && s.mi < log2(1 + 10^1.5) && abs(s.entropy - 5.5) < 1e-9 && r.bound < r.mi && r.mi_se > 0 && ~isfield(u, 'mi_se'), 'sorvane_rates results');
docs/reproducibility.md|m|assert(isfinite(mi) && se > 0 && mi < 8, 'sorvane_se results');
docs/reproducibility.md|m|assert(r.mi.se > 0 && numel(r.mi.outage) == 2 && all(isfinite(r.floor.per_realisation)), 'sorvane_ergodic results');
docs/precoding.md|m|assert(slope > 0 && isequal(size(G), [2 2]) && abs(real(trace(P * P')) - 2) < 1e-12 && all(diff(history) >= 0) && abs(sum(p) - 10) < 1e-9 && rate > 0 && isequal(size(W), [2 2]), 'the design tools');
docs/measured.md|m|assert(o.mi >= r.mi && abs(r.mi - g.mi) < 0.01 && r.gmi < r.mi && o.mi_se > 0 && isequal(size(r.channel), [2 2]) && r.samples == 20000, 'sorvane_measured results');
END
)

# --- Commands in the text: "file|command|what is done with it" ---------------
# The command as the file writes it (line breaks inside it read as a space);
# "run" runs it from the root in bash, and the check after a second "|" must
# then succeed on its output ($out) or on the files it made.
inline=$(cat <<'END'
README.md|sorvane_build('/path/to/folder')|skip: tests/packaging/check_sorvane_build.sh runs it in Octave and compares the plug-ins with this build's
docs/reproducibility.md|octave-cli --path build/octave --path toolbox --path examples --eval "mi_vs_snr_parallel(8)"|run|echo "$out" | grep -q 'identical = 1'
docs/reproducibility.md|/usr/libexec/octave-pserver --octave-binary=/usr/bin/octave-cli --no-auth|skip: a server for other machines; tests/octave/run_cluster.sh starts it on the loopback address for the cluster test
docs/reproducibility.md|pkg load parallel|skip: mi_vs_snr_parallel loads it itself in the run above
docs/reproducibility.md|pserver|skip: a server for other machines, as above
docs/reproducibility.md|octave-cli --path build/octave --path toolbox --path examples --eval ergodic|skip: half a minute on 8 workers; tests/octave/test_ergodic.m runs the example small and checks its table against sorvane_ergodic
docs/reproducibility.md|octave-cli --eval "ergodic_slice(...)"|skip: the line of ergodic_array.sh that each array task runs; the slurm_ergodic test runs the tasks
docs/reproducibility.md|submit.sh [STUDY [TASKS [OUT_DIR]]]|skip: submit.sh's synopsis; the block of the same file that calls it needs a Slurm cluster, as below
docs/reproducibility.md|sbatch --array=5 ergodic_array.sh STUDY OUT_DIR|skip: needs a Slurm cluster; the slurm_ergodic test reruns a task so
docs/building.md|cmake --install build --prefix DIR|run|[ -f "$scratch/prefix/sorvane/sorvane.mexa64" ] && [ -f "$scratch/prefix/sorvane/sorvane_gmi.mexa64" ] && [ -f "$scratch/prefix/sorvane/Contents.m" ] && [ -f "$scratch/prefix/sorvane/seeded_point.m" ]
docs/building.md|bash scripts/main.sh|skip: the main job, run on its own
docs/building.md|bash scripts/test.sh|skip: what runs this test
docs/building.md|cpack --config build/CPackConfig.cmake -G ZIP|skip: tests/packaging/check_toolbox_zip.sh runs it and checks the archive
docs/building.md|cmake --build build --target package|skip: the same archive through the build's package target, made by check_toolbox_zip.sh's cpack call
docs/building.md|sorvane_build('/path/to/folder')|skip: tests/packaging/check_sorvane_build.sh runs it in Octave and compares the plug-ins with this build's
docs/building.md|bash scripts/install_deps.sh|skip: test.sh runs it before the build this test runs in
docs/building.md|cmake -G "MinGW Makefiles" -S . -B build && cmake --build build|skip: on Windows itself
docs/building.md|mex -R2017b|skip: MATLAB's mex, not installed here
docs/building.md|mex -setup C++|skip: MATLAB's mex, not installed here
docs/building.md|mkoctfile --mex|skip: sorvane_build's Octave branch, which check_sorvane_build.sh runs
docs/building.md|pip install --no-build-isolation .|skip: on macOS; the python_wheel test runs pip install of the tree here
docs/python.md|pip install --no-build-isolation .|skip: in a virtual environment as the README makes it; the python_wheel test runs pip install of the tree into one
README.md|python -m pip install dist/sorvane-*.whl|skip: into an environment with NumPy from elsewhere, which may fetch it from an index; the wheel_on_pyenv test installs the same file into environments without Debian's NumPy
docs/testing.md|ctest --test-dir build -R NAME|skip: CTest inside the CTest run that runs this test; the command below is the same with a name
docs/slurm.md|examples/slurm/submit.sh STUDY TASKS OUT_DIR|skip: needs a Slurm cluster; the slurm_ergodic test runs submit.sh on a Slurm started on the loopback address
docs/slurm.md|sacct -n -P -X -j ARRAY,MERGE -o JobID,State|skip: what submit.sh asks Slurm's accounting, which the test's Slurm does not keep
docs/slurm.md|scontrol -o show job ARRAY|skip: what submit.sh asks the controller; the slurm_ergodic test runs submit.sh, which takes the states so there
docs/testing.md|ctest --test-dir build -R readme_commands --output-on-failure|skip: this test itself
docs/testing.md|bash tests/checks/readme_commands.sh build .|skip: this test itself
docs/testing.md|bash scripts/fuzz_long.sh [SECONDS]|skip: the long fuzzing run (30 minutes); the sanitizer_build test runs each target for 60 s
docs/performance.md|build/bench/kernel_bench|skip: the benchmark (minutes)
docs/performance.md|kernel_bench --check|skip: the bench_bit_identity test
docs/performance.md|kernel_bench --large|skip: the L = 65,536 benchmark (hours); tests/unit/cull_test.cpp compares a table of 65,536 points with the plain sums on sampled rows
docs/performance.md|build/bench/kernel_bench --gmi|skip: the bit-metric benchmark (a minute); kernel_bench --check, the bench_bit_identity test, checks its bits
docs/performance.md|kernel_bench --calibrate|skip: the calibration of the automatic choice (minutes)
docs/performance.md|kernel_bench --scalar|skip: the benchmark with the scalar exp (minutes)
docs/performance.md|kernel_bench --sse2|skip: the benchmark on the SSE2 lanes (minutes)
docs/performance.md|GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX build/bench/kernel_bench|skip: the benchmark (minutes); kernel_bench --check is the bench_bit_identity test
docs/performance.md|build/tools/exp_long|skip: 2^30 arguments a form (many minutes); tests/unit/exp_lanes_test.cpp checks more than 10^8
docs/performance.md|bash scripts/main.sh|skip: the main job, run on its own
docs/design/engine-choice.md|kernel_bench --only "16-QAM 8x3" --snr -5 --snr 10 --rounds 15|skip: rows of the benchmark's table (minutes)
docs/design/engine-choice.md|kernel_bench --calibrate|skip: the calibration of the automatic choice (minutes)
docs/design/exact-exp.md|build/tools/exp_long|skip: 2^30 arguments a form (many minutes); tests/unit/exp_lanes_test.cpp checks more than 10^8
docs/design/culling.md|kernel_bench --calibrate --gmi|skip: the calibration of the automatic choice (minutes)
END
)

# Every fenced block with a language, as "LINE<TAB>LANGUAGE<TAB>FIRST LINE";
# its text goes to $scratch/block_N_LINE, N the file's number.
used=""
n=0
for file in $files; do
    n=$((n + 1))
    listing=$(awk -v dir="$scratch" -v n="$n" '
        /^ *```/ {
            if (open) { open = 0; next }
            open = 1; lang = $0; sub(/^ *```/, "", lang); start = NR; first = ""; next
        }
        open && lang != "" {
            line = $0; sub(/^  /, "", line)
            print line > (dir "/block_" n "_" start)
            if (first == "") { first = line; printf "%d\t%s\t%s\n", start, lang, first }
        }' "$source/$file")
    session=$scratch/session_$n.m
    : >"$session"
    while IFS=$'\t' read -r line lang first; do
        [ -n "$line" ] || continue
        block=$scratch/block_${n}_$line
        # Named FILE_LINE.m, so that check_m_files.sh's report names the block.
        [ "$lang" = matlab ] && cp "$block" "$scratch/m_blocks/${file//\//_}_$line.m"
        match=""
        while IFS= read -r entry; do
            case "$entry" in "$file|"*) ;; *) continue ;; esac
            rest=${entry#"$file|"}
            key=${rest%%|*}
            case "$first" in "$key"*) match=$rest; break ;; esac
        done <<< "$blocks"
        if [ -z "$match" ]; then
            fail "$file:$line: a $lang block that this test neither runs nor skips: $first"
            continue
        fi
        used="$used|$file|${match%%|*}|"
        action=${match#*|}
        case "$action" in
            skip:*) echo "skipped $file:$line ($lang): $first -- ${action#skip: }" ;;
            octave*)
                if [ ! -s "$session" ] && [ "$file" != README.md ]; then
                    echo "addpath('$build/octave', '$root/toolbox');" >"$session"
                fi
                edit=${action#octave}; edit=${edit#|}
                edit=${edit//BUILD/$build}; edit=${edit//ROOT/$root}
                if [ -n "$edit" ]; then sed -e "$edit" "$block"; else cat "$block"; fi >>"$session"
                echo "running $file:$line ($lang) in Octave: $first" ;;
            python*)
                # With the package of the build, by the interpreter it was built for.
                extra=${action#python}; extra=${extra#|}
                [ -n "$extra" ] && echo "$extra" >>"$block"
                echo "running $file:$line ($lang) in Python: $first"
                out=$(cd "$root" && PYTHONPATH=$build/python timeout 300 /usr/bin/python3 "$block" 2>&1)
                status=$?
                echo "$out" | tail -n 5 | sed 's/^/    /'
                [ "$status" -eq 0 ] || fail "$file:$line: the Python block exited with $status" ;;
            sh\|*)
                check=${action#sh|}
                echo "running $file:$line ($lang) in bash: $first"
                out=$(cd "$root" && timeout 300 bash -e "$block" 2>&1)
                status=$?
                echo "$out" | tail -n 5 | sed 's/^/    /'
                [ "$status" -eq 0 ] || fail "$file:$line: the block exited with $status"
                eval "$check" || fail "$file:$line: its result is not what $file says" ;;
            *) fail "$file:$line: the table's action is not skip, octave, python or sh: $action" ;;
        esac
    done <<< "$listing"

    if [ -s "$session" ]; then
        # The blocks' own results, printed by the statements without a semicolon.
        while IFS= read -r entry; do
            case "$entry" in "$file|m|"*) echo "${entry#"$file|m|"}" >>"$session" ;; esac
        done <<< "$session_checks"
        echo "disp('$file blocks: done');" >>"$session"
        out=$(octave "$session" 2>&1)
        echo "$out" | sed 's/^/    /'
        echo "$out" | grep -qxF "$file blocks: done" || fail "the Octave blocks of $file did not run through"
        while IFS= read -r entry; do
            case "$entry" in
                "$file|sh|"*) check=${entry#"$file|sh|"}; eval "$check" || fail "$file: its Octave session's output fails: $check" ;;
            esac
        done <<< "$session_checks"
    fi
done
while IFS= read -r entry; do
    file=${entry%%|*}
    rest=${entry#*|}
    key=${rest%%|*}
    case "$used" in *"|$file|$key|"*) ;; *) fail "the table names a block that is no longer in $file: $key" ;; esac
done <<< "$blocks"

# The matlab blocks in MATLAB and Octave alike.
if ls "$scratch"/m_blocks/*.m >/dev/null 2>&1; then
    out=$(bash "$here/check_m_files.sh" "$scratch/m_blocks" 2>&1) || fail "Octave-only syntax in a matlab block: $out"
fi

while IFS= read -r entry; do
    file=${entry%%|*}
    rest=${entry#*|}
    command=${rest%%|*}
    action=${rest#*|}
    text=$(tr '\n' ' ' <"$source/$file" | tr -s ' ')
    case "$text" in *"\`$command"*) ;; *) fail "$file no longer shows: $command"; continue ;; esac
    case "$action" in
        skip:*) echo "skipped $file: $command -- ${action#skip: }" ;;
        run\|*)
            check=${action#run|}
            echo "running $file: $command"
            out=$(cd "$root" && timeout 300 bash -c "${command//DIR/$scratch/prefix}" 2>&1)
            status=$?
            echo "$out" | tail -n 5 | sed 's/^/    /'
            [ "$status" -eq 0 ] || fail "$command exited with $status"
            eval "$check" || fail "$command: its result is not what $file says"
            ;;
        *) fail "$file: the table's action for $command is not skip or run: $action" ;;
    esac
done <<< "$inline"

rm -rf "$scratch"
[ "$failures" -eq 0 ] && echo "README and docs commands: all run or skipped with a reason"
exit $((failures > 0))
