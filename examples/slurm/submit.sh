#!/bin/bash
# Submits the job array of a study and its merge job, waits for the merge,
# checks the final state of every task and of the merge, and prints the
# table. Usage: submit.sh [STUDY [TASKS [OUT_DIR]]]
# (defaults: ergodic_study, 8 tasks, ./ergodic_out). OUT_DIR holds one run,
# named by a run id in ergodic_run.txt, in every slice file and in the
# table: submit.sh refuses a folder that holds a run already.
# SORVANE_PATH must list the folders of the plug-ins, the toolbox and this
# recipe (':'-separated); by default those of a source tree built in build/.
# Extra sbatch options (a partition, an account, a time limit) go in
# SBATCH_OPTIONS; sbatch's own SBATCH_* variables work as well.
# Exits 0 only when every task and the merge completed; otherwise it names
# the first task that failed or was cancelled and prints the commands that
# rerun the failed tasks and merge again (see ergodic_array.sh, and
# docs/slurm.md in the sources).
set -eu
fail() {
    echo "submit.sh: $*" >&2
    exit 1
}
here=$(cd "$(dirname "$0")" && pwd)
study=${1:-ergodic_study}
tasks=${2:-8}
case $tasks in
    '' | *[!0-9]* | 0*) fail "TASKS must be a positive whole number, not '$tasks'" ;;
esac
mkdir -p "${3:-ergodic_out}"
out=$(cd "${3:-ergodic_out}" && pwd)
runfile=$out/ergodic_run.txt
ranges() { # ascending task numbers, one a line -> 3,5-7 (as sbatch --array takes them)
    awk 'NR == 1 { a = b = $1; next }
         $1 == b + 1 { b = $1; next }
         { printf "%s%s,", a, (a == b ? "" : "-" b); a = b = $1 }
         END { if (NR) printf "%s%s\n", a, (a == b ? "" : "-" b) }'
}
if [ -e "$runfile" ] || compgen -G "$out/slice_*.mat" >/dev/null || compgen -G "$out/ergodic_*" >/dev/null; then
    old=$(sed -n 's/^run=//p' "$runfile" 2>/dev/null | head -n 1)
    old_tasks=$(sed -n 's/^tasks=//p' "$runfile" 2>/dev/null | head -n 1)
    hint=", or finish that run by rerunning its failed tasks and merging again (see ergodic_array.sh)"
    if [ -z "$old" ]; then
        what="files of an earlier run"
        hint=
    elif [ -f "$out/ergodic_$old.txt" ]; then
        what="run $old, merged in ergodic_$old.txt"
        hint=
    else
        lost=$(for t in $(seq 1 "${old_tasks:-0}"); do [ -f "$out/slice_${old}_$t.mat" ] || echo "$t"; done | ranges)
        what="run $old, not merged${lost:+ (tasks without a slice: $lost)}"
    fi
    fail "$out already holds $what: give a new folder$hint"
fi
root=$(cd "$here/../.." && pwd)
export SORVANE_PATH=${SORVANE_PATH:-$root/build/octave:$root/toolbox:$here}
run=$(date -u +%Y%m%dT%H%M%SZ)-$(hostname -s)-$$
printf 'run=%s\nstudy=%s\ntasks=%s\npath=%s\n' "$run" "$study" "$tasks" "$SORVANE_PATH" >"$runfile"

# shellcheck disable=SC2086
array=$(sbatch --parsable ${SBATCH_OPTIONS:-} --array=1-"$tasks" --output="$out/slurm-%A_%a.out" \
        "$here/ergodic_array.sh" "$study" "$out")
array=${array%%;*}
echo "array=$array" >>"$runfile"
echo "run $run: array job $array, $tasks tasks"
# The merge runs once every task has ended, however it ended: it names the
# tasks without a slice and their realisations. sbatch --wait's own exit
# status is not relied on (it is 0 for a job cancelled before it ran).
# shellcheck disable=SC2086
merge=$(sbatch --parsable --wait ${SBATCH_OPTIONS:-} --dependency=afterany:"$array" \
        --output="$out/slurm-%j-merge.out" "$here/ergodic_merge.sh" "$study" "$out") || true
merge=${merge%%;*}
[ -n "$merge" ] || fail "the merge job was not submitted (array job $array)"

# The array's tasks have all ended unless the merge was cancelled early;
# a task may still be completing for a moment.
for _ in $(seq 30); do
    [ -z "$(squeue -h -j "$array" 2>/dev/null)" ] && break
    sleep 1
done

# The final state of each task, and of the merge: from sacct where the
# cluster keeps accounting, else from the controller (scontrol, which
# forgets a job MinJobAge after its end, 300 s by default). A job id of
# sacct is ARRAY_t, or ARRAY_[a-b,c] for tasks cancelled before they ran.
# Accounting may lag behind the controller: a state of sacct that is not
# final gives way to the controller's.
declare -a state
merge_state=
final() {
    case ${1:-} in
        '' | PENDING | RUNNING | COMPLETING | CONFIGURING | REQUEUED* | RESIZING | SUSPENDED | STOPPED | SIGNALING | STAGE_OUT) return 1 ;;
    esac
}
expand() { # "5-7,9%2" -> 5 6 7 9
    local part
    for part in $(echo "${1%%\%*}" | tr ',' ' '); do
        part=${part%%:*}
        case $part in
            *-*) seq "${part%-*}" "${part#*-}" ;;
            *) echo "$part" ;;
        esac
    done
}
if acct=$(sacct -n -P -X -j "$array,$merge" -o JobID,State 2>/dev/null); then
    while IFS='|' read -r id st; do
        st=${st%% *}
        case $id in
            "$merge") merge_state=$st ;;
            "${array}_"*)
                ids=${id#"${array}_"}
                ids=${ids#[}
                for t in $(expand "${ids%]}"); do state[t]=$st; done ;;
        esac
    done <<<"$acct"
fi
if ctl=$(scontrol -o show job "$array" 2>/dev/null); then
    while read -r line; do
        ids=$(echo "$line" | sed -n 's/.* ArrayTaskId=\([^ ]*\).*/\1/p')
        st=$(echo "$line" | sed -n 's/.* JobState=\([^ ]*\).*/\1/p')
        if [ -z "$ids" ] || [ -z "$st" ]; then continue; fi
        for t in $(expand "$ids"); do final "${state[t]:-}" || state[t]=$st; done
    done <<<"$ctl"
fi
final "$merge_state" ||
    merge_state=$(scontrol -o show job "$merge" 2>/dev/null | sed -n 's/.* JobState=\([^ ]*\).*/\1/p' | head -n 1)

# A task has succeeded when Slurm does not say otherwise and its slice of
# this run is there (renamed into place after it was written in full).
failed=()
for t in $(seq 1 "$tasks"); do
    st=${state[t]:-}
    if [ ! -f "$out/slice_${run}_$t.mat" ] || { [ -n "$st" ] && [ "$st" != COMPLETED ]; }; then
        failed+=("$t")
    fi
done
merge_log=$out/slurm-$merge-merge.out
rerun_merge="--output=$(printf %q "$out/slurm-%j-merge.out") $(printf %q "$here/ergodic_merge.sh") $(printf %q "$study") $(printf %q "$out")"
if [ ${#failed[@]} -gt 0 ]; then
    t=${failed[0]}
    st=${state[t]:-}
    if final "$st"; then
        how="ended $st"
    else
        how="has no final state from Slurm${st:+ ($st)}"
    fi
    [ -f "$out/slice_${run}_$t.mat" ] || how="$how and left no slice"
    list=$(printf '%s\n' "${failed[@]}" | ranges)
    {
        echo "submit.sh: task $t of $tasks (job ${array}_$t) $how; ${#failed[@]} of $tasks tasks of run $run failed: $list"
        grep -h '^error: ergodic' "$merge_log" 2>/dev/null || true
        echo "To finish the run, rerun them into the same folder and merge again:"
        echo "  job=\$(sbatch --parsable ${SBATCH_OPTIONS:-}${SBATCH_OPTIONS:+ }--array=$list --output=$(printf %q "$out/slurm-%A_%a.out") $(printf %q "$here/ergodic_array.sh") $(printf %q "$study") $(printf %q "$out")) &&"
        echo "  sbatch ${SBATCH_OPTIONS:-}${SBATCH_OPTIONS:+ }--dependency=afterok:\$job $rerun_merge"
        echo "The table is then $out/ergodic_$run.txt."
    } >&2
    exit 1
fi
table=$out/ergodic_$run.txt
written=
[ -f "$table" ] && [ "$(head -c $((${#run} + 5)) "$table")" = "run $run:" ] && written=1
if [ "$merge_state" != COMPLETED ] || [ -z "$written" ]; then
    if final "$merge_state"; then
        how="ended $merge_state"
    else
        how="has no final state from Slurm${merge_state:+ ($merge_state)}"
    fi
    [ -n "$written" ] || how="$how and wrote no table of this run"
    {
        echo "submit.sh: every task of run $run completed, but the merge job $merge $how ($merge_log):"
        tail -n 5 "$merge_log" 2>/dev/null || true
        echo "To merge again: sbatch ${SBATCH_OPTIONS:-}${SBATCH_OPTIONS:+ }$rerun_merge"
    } >&2
    exit 1
fi
cat "$table"
echo "per-realisation results: $out/ergodic_$run.mat"
