#!/usr/bin/env bash
# Builds the wheel from the source tree, offline, with the README's command
# and the interpreter PYTHON, into BUILD_DIR/wheel_dist (emptied first), for
# the tests that install it.
# Usage: build_wheel.sh BUILD_DIR SOURCE_DIR PYTHON
set -eu
dist=$(cd "$1" && pwd)/wheel_dist
rm -rf "$dist"
unset PYTHONPATH PYTHONHOME VIRTUAL_ENV
cd "$2"
"$3" -m build --no-isolation --wheel --outdir "$dist" >"$dist.log" 2>&1 || { tail -n 40 "$dist.log"; exit 1; }
ls -l "$dist"
