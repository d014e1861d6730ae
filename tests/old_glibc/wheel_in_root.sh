#!/usr/bin/env bash
# The wheel built here, installed with pip into a fresh virtual environment
# of another Debian's Python, the one of the root that make_root.sh keeps in
# the build folder (Debian 11: CPython 3.9, NumPy 1.19, glibc 2.31; Debian
# 13: CPython 3.13, NumPy 2), with that system's NumPy (--system-site-packages,
# no package index), and called from outside any source tree: its results
# must be, bit for bit, those of the Octave plug-ins built here for the same
# calls (tests/python/wheel_calls.py). Exits 77 (reported as skipped) where
# no root can be made.
# Usage: wheel_in_root.sh BUILD_DIR SOURCE_DIR SUITE WHEEL_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
suite=$3
wheel_dir=$(cd "$4" && pwd)
work=$build/old_glibc
root=$work/$suite
calls=$src/tests/python/wheel_calls.py

bash "$src/tests/old_glibc/make_root.sh" "$build" "$suite" || exit $?
wheels=$(ls "$wheel_dir"/sorvane-*.whl)
[ "$(echo "$wheels" | wc -l)" -eq 1 ] || { echo "FAIL: not one wheel in $wheel_dir: $wheels"; exit 1; }
wheel=$(basename "$wheels")
echo "$suite: $(chroot "$root" ldd --version | head -n 1); $(chroot "$root" python3 --version)"

# A fresh environment in the root, outside which nothing of the source is.
inside=$root/sorvane_wheel
rm -rf --one-file-system "$inside"
mkdir -p "$inside"
cp "$wheels" "$calls" "$inside/"
in_root() { chroot "$root" /bin/bash -c "cd / && $1"; }
in_root "python3 -m venv --system-site-packages /sorvane_wheel/venv &&
         /sorvane_wheel/venv/bin/python -m pip install --no-index --disable-pip-version-check -q /sorvane_wheel/$wheel"
rc=0
in_root "PYTHONDONTWRITEBYTECODE=1 timeout 120 /sorvane_wheel/venv/bin/python /sorvane_wheel/wheel_calls.py" \
    >"$work/wheel_$suite.txt" 2>"$work/wheel_${suite}_stderr.txt" || rc=$?
cat "$work/wheel_${suite}_stderr.txt"
[ "$rc" -eq 0 ] || { echo "FAIL: the calls in $suite's Python ended with status $rc"; exit 1; }
grep -q "from /sorvane_wheel/venv/lib/python3[.0-9]*/site-packages/sorvane/" "$work/wheel_${suite}_stderr.txt" ||
    { echo "FAIL: the package was not imported from the environment's site-packages"; exit 1; }

# The plug-ins' results for the same calls, in this machine's Octave.
/usr/bin/python3 "$calls" octave >"$work/wheel_calls.m"
(cd "$work" && OCTAVE_HISTFILE=/dev/null timeout 300 octave-cli --norc --no-history --no-window-system \
     --path "$build/octave" --path "$src/toolbox" wheel_calls.m) >"$work/wheel_octave_$suite.txt"
/usr/bin/python3 "$calls" hex "$work/wheel_octave_$suite.txt" >"$work/wheel_expected_$suite.txt"
[ -s "$work/wheel_expected_$suite.txt" ] || { echo "FAIL: no values from Octave"; exit 1; }

if diff -u "$work/wheel_expected_$suite.txt" "$work/wheel_$suite.txt"; then
    cat "$work/wheel_$suite.txt"
    echo "$suite: $wheel gives the plug-ins' bits"
else
    echo "FAIL: the wheel in $suite's Python differs from the plug-ins (above: - Octave, + the wheel)"
    exit 1
fi
