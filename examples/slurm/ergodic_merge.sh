#!/bin/bash
# The merge job, run after every task of the array has succeeded
# (sbatch --dependency=afterok:ARRAY_JOB_ID): assembles OUT_DIR/slice_<id>_*.mat,
# checks that every realisation is there once, and writes
# OUT_DIR/ergodic_<id>.mat and .txt. Usage: ergodic_merge.sh STUDY OUT_DIR ARRAY_JOB_ID
#SBATCH --job-name=sorvane-ergodic-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -eu
study=$1
out=$2
job=$3
call="addpath('$SORVANE_PATH'); ergodic_merge('$study', '$out', '$job', '$out/ergodic_$job');"
octave-cli --norc --no-history --no-window-system --eval "$call"
# The same merge in MATLAB (not run here):
# matlab -batch "$call"
