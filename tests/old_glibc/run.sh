#!/usr/bin/env bash
# Loads the seven Linux plug-ins built here on Debian 11 (glibc 2.31), in the
# root that make_root.sh keeps in the build folder: a C host built there with
# its own compiler (the stand-in libmx, a libmex whose error report longjmps
# as MATLAB's does) makes a fixed list of calls, and its output must be the
# same, byte for byte, as that of the same host built and run on this
# machine. Exits 77 (reported as skipped) where no root can be made.
# Usage: run.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/old_glibc
root=$work/bullseye

bash "$src/tests/old_glibc/make_root.sh" "$build" || exit $?
echo "chroot: $(chroot "$root" ldd --version | head -n 1)"

# The same host, from the same sources, in both places.
. "$src/tests/old_glibc/host.sh"

inside=$root/sorvane
rm -rf "$inside"
mkdir -p "$inside/src/host/mex" "$inside/src/tests/old_glibc" "$inside/plugins"
cp -r "$src/host/mex/." "$inside/src/host/mex/"
cp "$src"/tests/old_glibc/*.c "$inside/src/tests/old_glibc/"
cp "$build/sorvane.mexa64" "$build/sorvane_floor.mexa64" "$build/sorvane_seed.mexa64" "$build/sorvane_gmi.mexa64" \
   "$build/sorvane_rates.mexa64" "$build/sorvane_mmse.mexa64" "$build/sorvane_measured.mexa64" "$inside/plugins/"
chroot "$root" /bin/bash -c "$(declare -f build_host); build_host gcc g++ /sorvane /sorvane/src"
chroot "$root" /bin/bash -c 'cd /sorvane && LD_LIBRARY_PATH=. timeout 120 ./load_host plugins' >"$work/old.txt" 2>&1 || true

native=$work/native
rm -rf "$native"
mkdir -p "$native"
build_host cc c++ "$native" "$src"
(cd "$native" && LD_LIBRARY_PATH=. timeout 120 ./load_host "$build") >"$work/new.txt" 2>&1 || true

status=0
if ! diff -u "$work/new.txt" "$work/old.txt"; then
    echo "FAIL: the calls on glibc 2.31 differ from those on this machine (above: - here, + Debian 11)"
    status=1
fi
# What the list must show: the warnings in order before their result, and
# errors that crossed into the host by longjmp with the plug-in still usable.
expected='sorvane seed 7, 2x2 QPSK pairs: 4
Nan occours 2.
Nan occours 3.
sorvane sim_num 0: fff8000000000000 (-nan)
sorvane four inputs: error "number of inputs errors)"
sorvane complex Ns: error "noise_power,Ns,and sim_num must be real"
sorvane_seed 0.5: error "seed must be an integer"
sorvane_gmi sim_num 0: fff8000000000000 (-nan)
sorvane_gmi repeated label: error "labels must be distinct: labels(3) and labels(10) are both 2"
sorvane_gmi complex Ns: error "noise_power,Ns,and sim_num must be real"
sorvane_rates two priors: error "probs must have one element for each of the L = 16 candidates, not 2"
sorvane_rates unknown option: error "unknown option
(input 5): the options are draws, quadrature, probs, labels, batches and rates"
sorvane_mmse sim_num 0: fff8000000000000 (-nan)
sorvane_mmse three outputs: error "number of outputs errors"
sorvane_measured sent out of range: error "sent must be from 1 to L = 16, the candidates: sent(6) is 17"
done'
missing=$(echo "$expected" | while IFS= read -r line; do
    grep -qF -- "$line" "$work/old.txt" || echo "$line"
done)
if [ -n "$missing" ]; then
    echo "FAIL: the Debian 11 run lacks:"
    echo "$missing"
    status=1
fi
[ "$(grep -n 'Nan occours' "$work/old.txt" | cut -d: -f2- | tr '\n' '|')" = "Nan occours 2.|Nan occours 3.|Nan occours 2.|Nan occours 3.|Nan occours 2.|Nan occours 3.|" ] ||
    { echo "FAIL: the warnings are not the two lines in order, once each for sorvane, sorvane_gmi and sorvane_mmse"; status=1; }
seed7=$(grep '^sorvane seed 7' "$work/old.txt" | sed 's/.*: //' | sort -u | wc -l)
[ "$seed7" -eq 1 ] || { echo "FAIL: the same seed gave different results"; status=1; }

cat "$work/old.txt"
[ "$(grep -c '^sorvane_gmi seed 7, reversed labels, per_bit' "$work/old.txt")" -eq 4 ] ||
    { echo "FAIL: sorvane_gmi did not return its four per-bit values"; status=1; }
# The rule: mi, gmi, four per_bit, ngmi, bound, entropy; draws with batches
# and the cell {'bound', 'gmi'}: gmi, four per_bit, ngmi, bound, entropy,
# gmi_se, ngmi_se.
[ "$(grep -c '^sorvane_rates rule 4, shaped QPSK pairs, ' "$work/old.txt")" -eq 9 ] ||
    { echo "FAIL: sorvane_rates by the rule did not return its nine values"; status=1; }
[ "$(grep -c '^sorvane_rates seed 7, 4 batches, ' "$work/old.txt")" -eq 10 ] ||
    { echo "FAIL: sorvane_rates by draws did not return its ten values"; status=1; }
# sorvane_mmse: mi as sorvane's after the same seed, and E's four entries.
mc7=$(grep '^sorvane seed 7, 2x2 QPSK pairs: ' "$work/old.txt" | sed 's/.*: //')
[ "$(grep '^sorvane_mmse seed 7, 2x2 QPSK pairs: ' "$work/old.txt" | sed 's/.*: //')" = "$mc7" ] &&
[ "$(grep '^sorvane_mmse seed 7, one output: ' "$work/old.txt" | sed 's/.*: //')" = "$mc7" ] ||
    { echo "FAIL: sorvane_mmse's mi is not sorvane's after the same seed"; status=1; }
[ "$(grep -c '^sorvane_mmse seed 7, 2x2 QPSK pairs, E(' "$work/old.txt")" -eq 4 ] ||
    { echo "FAIL: sorvane_mmse did not return the four entries of E"; status=1; }
[ "$status" -eq 0 ] && echo "Debian 11 (glibc 2.31): the six plug-ins load, and every call matches this machine's"
exit $status
