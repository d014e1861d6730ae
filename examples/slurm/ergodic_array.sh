#!/bin/bash
# One task of the job array: its slice of the realisations, saved to
# OUT_DIR/slice_<array job id>_<task id>.mat. Submitted by submit.sh, or by
# hand: sbatch --array=1-8 ergodic_array.sh STUDY OUT_DIR
# SORVANE_PATH (exported to the job, as sbatch does with the submitting
# environment by default) lists the folders of the plug-ins, the toolbox and
# this recipe, separated by ':'.
#SBATCH --job-name=sorvane-ergodic
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -eu
study=$1
out=$2
task=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))
tasks=$SLURM_ARRAY_TASK_COUNT
file=$out/slice_${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}.mat
call="addpath('$SORVANE_PATH'); ergodic_slice('$study', $task, $tasks, '$file');"
octave-cli --norc --no-history --no-window-system --eval "$call"
# The same task in MATLAB (not run here):
# matlab -batch "$call"
