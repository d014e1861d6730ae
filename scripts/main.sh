#!/usr/bin/env bash
# The main job: builds the Octave plug-ins (the target octave_plugins alone,
# not the other hosts, compilers and tests: scripts/test.sh builds those) and
# runs examples/mi_vs_snr.m in GNU Octave, which prints the table and writes
# mi_vs_snr.png here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target octave_plugins >/dev/null
OCTAVE_HISTFILE=/dev/null octave-cli --norc --no-history --no-window-system \
    --path build/octave --path toolbox --path examples examples/mi_vs_snr.m
