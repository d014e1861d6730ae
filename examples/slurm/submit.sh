#!/bin/bash
# Submits the job array of a study and its merge job, waits for the merge,
# and prints the table. Usage: submit.sh [STUDY [TASKS [OUT_DIR]]]
# (defaults: ergodic_study, 8 tasks, ./ergodic_out). SORVANE_PATH must list
# the folders of the plug-ins, the toolbox and this recipe (':'-separated);
# by default those of a source tree built in build/.
# Extra sbatch options (a partition, an account, a time limit) go in
# SBATCH_OPTIONS; sbatch's own SBATCH_* variables work as well.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
study=${1:-ergodic_study}
tasks=${2:-8}
out=$(mkdir -p "${3:-ergodic_out}" && cd "${3:-ergodic_out}" && pwd)
root=$(cd "$here/../.." && pwd)
export SORVANE_PATH=${SORVANE_PATH:-$root/build/octave:$root/toolbox:$here}
# shellcheck disable=SC2086
array=$(sbatch --parsable ${SBATCH_OPTIONS:-} --array=1-"$tasks" --output="$out/slurm-%A_%a.out" \
        "$here/ergodic_array.sh" "$study" "$out")
array=${array%%;*}
echo "array job $array: $tasks tasks"
# A failed task makes the dependency one that can never be met: the merge
# job is then cancelled, and sbatch --wait returns non-zero.
# shellcheck disable=SC2086
sbatch --parsable --wait ${SBATCH_OPTIONS:-} --dependency=afterok:"$array" --kill-on-invalid-dep=yes \
       --output="$out/slurm-%j-merge.out" "$here/ergodic_merge.sh" "$study" "$out" "$array" >/dev/null
cat "$out/ergodic_$array.txt"
echo "per-realisation results: $out/ergodic_$array.mat"
