#!/usr/bin/env bash
# Builds everything in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)"
