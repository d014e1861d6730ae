#!/usr/bin/env bash
# Builds the plug-ins with sorvane_build.m from Octave into a fresh folder
# and checks that they give bit for bit what the CMake build's give.
# Usage: check_sorvane_build.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { OCTAVE_HISTFILE=/dev/null HOME=$work octave-cli --norc --no-history --no-window-system "$@"; }
cd "$work"
run --path "$src" --eval "sorvane_build('$work/plugins')" >build.log 2>&1 || { cat build.log; exit 1; }
cat build.log
run --path "$work/plugins" --path "$src/toolbox" --path "$src/tests/packaging" --eval "print_values; which sorvane" \
    >built.txt 2>&1
run --path "$build/octave" --path "$src/toolbox" --path "$src/tests/packaging" --eval "print_values" >cmake.txt 2>&1
status=0
grep -q "$work/plugins/sorvane.mex" built.txt || { echo "FAIL: not the plug-in sorvane_build made"; status=1; }
if ! diff <(grep -E '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' cmake.txt) <(grep -E '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' built.txt); then
    echo "FAIL: sorvane_build's plug-ins differ from the CMake build's (above: < CMake, > sorvane_build)"
    status=1
fi
[ "$(grep -cE '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' built.txt)" -eq 21 ] || { cat built.txt; status=1; }
[ "$status" -eq 0 ] && echo "sorvane_build in Octave: seven plug-ins, bit-identical to the CMake build"
exit $status
