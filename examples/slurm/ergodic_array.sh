#!/bin/bash
# One task of the job array: task t = SLURM_ARRAY_TASK_ID of the run that
# submit.sh laid out in OUT_DIR (OUT_DIR/ergodic_run.txt: the run id, the
# study, the number of tasks T, SORVANE_PATH) runs realisations
# floor((t-1)R/T)+1 .. floor(tR/T) and saves OUT_DIR/slice_<run>_<t>.mat.
# The slice depends on t, T and the study alone, not on the array the task
# is submitted in, so a failed task reruns by itself into the same folder:
#   sbatch --array=5 --output='OUT_DIR/slurm-%A_%a.out' ergodic_array.sh STUDY OUT_DIR
# and then the merge again (see ergodic_merge.sh, and docs/slurm.md in the sources).
# SORVANE_PATH, when set (sbatch exports the submitting environment by
# default), takes the place of the one in ergodic_run.txt.
#SBATCH --job-name=sorvane-ergodic
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -eu
fail() {
    echo "ergodic_array.sh: $*" >&2
    exit 1
}
[ $# -eq 2 ] || fail "usage: sbatch --array=TASKS ergodic_array.sh STUDY OUT_DIR"
study=$1
out=$2
runfile=$out/ergodic_run.txt
[ -f "$runfile" ] || fail "$runfile is missing: a run is started by submit.sh"
value() { sed -n "s/^$1=//p" "$runfile" | head -n 1; }
run=$(value run)
tasks=$(value tasks)
[ "$(value study)" = "$study" ] || fail "$out holds a run of the study '$(value study)', not '$study'"
task=${SLURM_ARRAY_TASK_ID:-}
case $task in
    '' | *[!0-9]*) fail "not an array task (no SLURM_ARRAY_TASK_ID): submit it with sbatch --array=1-$tasks" ;;
esac
if [ "$task" -lt 1 ] || [ "$task" -gt "$tasks" ]; then
    fail "task $task is not one of the run's tasks 1..$tasks"
fi
path=${SORVANE_PATH:-$(value path)}
file=$out/slice_${run}_${task}.mat
# The slice is written under another name and renamed once complete: a
# slice_ file is there only if its task has ended well.
part=$out/part_${run}_${task}_${SLURM_JOB_ID:-0}.mat
trap 'rm -f "$part"' EXIT
# A cancelled or timed-out task gets SIGTERM: Octave would then save its
# workspace to octave-workspace in the current folder.
quiet="if exist('OCTAVE_VERSION', 'builtin'), crash_dumps_octave_core(false); sighup_dumps_octave_core(false); sigterm_dumps_octave_core(false); end;"
call="$quiet addpath('$path'); ergodic_slice('$study', $task, $tasks, '$part', '$run');"
cd "$out"
octave-cli --norc --no-history --no-window-system --eval "$call"
# The same task in MATLAB (not run here):
# matlab -batch "$call"
mv -f "$part" "$file"
