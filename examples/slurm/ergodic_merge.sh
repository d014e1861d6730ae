#!/bin/bash
# The merge job of the run in OUT_DIR (see ergodic_array.sh): assembles
# OUT_DIR/slice_<run>_<t>.mat of every task t, refuses unless each is there
# and holds its realisations, and writes OUT_DIR/ergodic_<run>.mat and .txt.
# submit.sh runs it after the whole array (--dependency=afterany); after a
# rerun of failed tasks, merge again by hand:
#   sbatch --dependency=afterok:RERUN_JOB --output='OUT_DIR/slurm-%j-merge.out' ergodic_merge.sh STUDY OUT_DIR
# Usage: ergodic_merge.sh STUDY OUT_DIR
#SBATCH --job-name=sorvane-ergodic-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -eu
fail() {
    echo "ergodic_merge.sh: $*" >&2
    exit 1
}
[ $# -eq 2 ] || fail "usage: sbatch ergodic_merge.sh STUDY OUT_DIR"
study=$1
out=$2
runfile=$out/ergodic_run.txt
[ -f "$runfile" ] || fail "$runfile is missing: a run is started by submit.sh"
value() { sed -n "s/^$1=//p" "$runfile" | head -n 1; }
run=$(value run)
tasks=$(value tasks)
[ "$(value study)" = "$study" ] || fail "$out holds a run of the study '$(value study)', not '$study'"
path=${SORVANE_PATH:-$(value path)}
# No octave-workspace from a cancelled merge (see ergodic_array.sh).
quiet="if exist('OCTAVE_VERSION', 'builtin'), crash_dumps_octave_core(false); sighup_dumps_octave_core(false); sigterm_dumps_octave_core(false); end;"
call="$quiet addpath('$path'); ergodic_merge('$study', '$out', '$run', $tasks, '$out/ergodic_$run');"
cd "$out"
octave-cli --norc --no-history --no-window-system --eval "$call"
# The same merge in MATLAB (not run here):
# matlab -batch "$call"
