#!/usr/bin/env bash
# Installs the Octave package with pkg into a temporary prefix (never the
# machine's own package list), loads it, and checks that its plug-ins,
# built by pkg from the package's sources, give bit for bit what the CMake
# build gives, and that help finds their text.
# Usage: check_octave_package.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
package=$(ls "$build"/release/sorvane-*.tar.gz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { OCTAVE_HISTFILE=/dev/null HOME=$work octave-cli --norc --no-history --no-window-system "$@"; }

list_before=$(cat "$HOME/.octave_packages" /usr/share/octave/octave_packages 2>/dev/null | md5sum)
cd "$work"
run --eval "pkg('prefix', '$work/share', '$work/arch'); pkg('local_list', '$work/packages');
            pkg('install', '-local', '$package');" >install.log 2>&1 || { cat install.log; exit 1; }
run --eval "pkg('local_list', '$work/packages'); pkg('load', 'sorvane');
            addpath('$src/tests/packaging'); print_values; help sorvane; which sorvane; help sorvane_seed; help sorvane_gmi; help sorvane_rates; help sorvane_mmse; help sorvane_measured" >package.txt 2>&1
run --path "$build/octave" --path "$src/toolbox" --path "$src/tests/packaging" \
    --eval "print_values" >cmake.txt 2>&1

status=0
if ! diff <(grep -E '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' cmake.txt) <(grep -E '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' package.txt); then
    echo "FAIL: the package's plug-ins differ from the CMake build's (above: < CMake, > package)"
    status=1
fi
[ "$(grep -cE '^(floor|sorvane seed|refusal|gmi|rates|mmse|measured)' cmake.txt)" -eq 21 ] || { echo "FAIL: the CMake run printed:"; cat cmake.txt; status=1; }
grep -q "Monte Carlo estimate of the mutual information" package.txt || { echo "FAIL: help sorvane found no text"; status=1; }
grep -q "Seed the noise generator of sorvane" package.txt || { echo "FAIL: help sorvane_seed found no text"; status=1; }
grep -q "Monte Carlo estimate of the BICM rate" package.txt || { echo "FAIL: help sorvane_gmi found no text"; status=1; }
grep -q "Every rate of a MIMO channel with a finite alphabet" package.txt ||
    { echo "FAIL: help sorvane_rates found no text"; status=1; }
grep -q "with the MMSE matrix" package.txt || { echo "FAIL: help sorvane_mmse found no text"; status=1; }
grep -q "The rates of measured or simulated samples" package.txt ||
    { echo "FAIL: help sorvane_measured found no text"; status=1; }
grep -q "^sorvane seed ergodic: " package.txt || { echo "FAIL: the package's sorvane_ergodic did not run"; status=1; }
grep -q "sorvane.mex" package.txt || { echo "FAIL: sorvane is not the package's plug-in"; status=1; }
grep -q "sorvane [0-9.]*, a MEX plug-in" package.txt || { echo "FAIL: no version in the help"; status=1; }
cat package.txt
[ "$(cat "$HOME/.octave_packages" /usr/share/octave/octave_packages 2>/dev/null | md5sum)" = "$list_before" ] ||
    { echo "FAIL: the machine's package lists were changed"; status=1; }
[ "$status" -eq 0 ] && echo "Octave package $(basename "$package"): installed, loaded, bit-identical to the CMake build"
exit $status
