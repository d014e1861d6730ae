#!/usr/bin/env bash
# Makes the release archive with CPack, unpacks it into a fresh folder,
# checks what it holds (the toolbox folder, and never the stand-in host
# libraries or a test program), and runs a call and help in Octave with only
# that folder on the path (after adding the Octave plug-ins, which the
# Octave package ships).
# Usage: check_toolbox_zip.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/release/sorvane-$version-matlab.zip

cpack --config "$build/CPackConfig.cmake" -G ZIP >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
[ -f "$zip" ] || { echo "FAIL: $zip was not made"; exit 1; }
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")

status=0
got=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
expected="sorvane/Contents.m sorvane/LICENSE sorvane/README.md sorvane/candidate_vectors.m
sorvane/examples/mi_mc_octave.m sorvane/examples/mi_vs_snr.m sorvane/examples/mi_vs_snr_parallel.m
sorvane/examples/bicm_vs_cm.m sorvane/examples/gmi_mc_octave.m sorvane/examples/ergodic.m sorvane/examples/shaping.m
sorvane/examples/measured.m sorvane/examples/measured_mc_octave.m
sorvane/examples/slurm/ergodic_study.m sorvane/examples/slurm/ergodic_slice.m
sorvane/examples/slurm/ergodic_merge.m sorvane/examples/slurm/ergodic_array.sh
sorvane/examples/slurm/ergodic_merge.sh sorvane/examples/slurm/submit.sh
sorvane/psk.m sorvane/qam.m sorvane/seeded_point.m sorvane/sorvane.m sorvane/sorvane.mexa64
sorvane/sorvane_floor.m sorvane/sorvane_floor.mexa64 sorvane/sorvane_se.m sorvane/sorvane_seed.m
sorvane/sorvane_seed.mexa64 sorvane/sorvane_gmi.m sorvane/sorvane_gmi.mexa64
sorvane/sorvane_ergodic.m sorvane/ergodic_summary.m sorvane/rayleigh_channels.m
sorvane/used_dimensions.m sorvane/sorvane_gradient.m sorvane/sorvane_precoder.m sorvane/waterfilling_precoder.m
sorvane/mercury_waterfilling.m sorvane/examples/mmse_mc_octave.m sorvane/examples/precoding.m
sorvane/sorvane_rates.m sorvane/sorvane_rates.mexa64 sorvane/candidate_probs.m sorvane/maxwell_boltzmann.m
sorvane/maxwell_boltzmann_for_entropy.m sorvane/sorvane_mmse.m sorvane/sorvane_mmse.mexa64
sorvane/sorvane_measured.m sorvane/sorvane_measured.mexa64 sorvane/bitwise_mi_from_llrs.m"
[ -f "$build/win64/sorvane.mexw64" ] &&
    expected="$expected sorvane/sorvane.mexw64 sorvane/sorvane_floor.mexw64 sorvane/sorvane_seed.mexw64 sorvane/sorvane_gmi.mexw64 sorvane/sorvane_rates.mexw64 sorvane/sorvane_mmse.mexw64 sorvane/sorvane_measured.mexw64"
expected=$(echo $expected | tr ' ' '\n' | sort)
if [ "$got" != "$expected" ]; then
    echo "FAIL: the archive holds"
    diff <(echo "$expected") <(echo "$got") || true
    status=1
fi
grep -q "Version $version" "$work/unpacked/sorvane/Contents.m" || { echo "FAIL: Contents.m has no version $version"; status=1; }

folder=$work/unpacked/sorvane
cp "$build"/octave/*.mex "$folder/"
cd "$work"
OCTAVE_HISTFILE=/dev/null HOME=$work octave-cli --norc --no-history --no-window-system --path "$folder" --eval "
    which sorvane
    x = sorvane_floor(complex(1, 0), complex([1; -1], [0; 0]), 1, 1);
    printf('bound: %s\n', num2hex(x));
    sorvane_seed(1);
    printf('estimate: %d\n', isfinite(sorvane(complex(1, 0), qam(4), 0.5, 1, 10)));
    printf('far apart: %s\n', num2hex(sorvane_gmi(complex(1, 0), complex([1e3; -1e3], [0; 0]), 1, 1, 10)));
    help sorvane
    help sorvane_floor
    r = sorvane_rates(complex(1, 0), complex([1e3; -1e3], [0; 0]), 1, 1, 'quadrature', 4, 'probs', [0.25 0.75]);
    printf('far apart, shaped: %d\n', abs(r.mi - 0.81127812445913283) < 1e-14 && abs(r.entropy - 0.81127812445913283) < 1e-14);
    help sorvane_gmi
    help sorvane_rates
    [mi, E] = sorvane_mmse(complex(1, 0), complex([1e3; -1e3], [0; 0]), 1, 1, 10);
    printf('far apart, mmse: %s %s\n', num2hex(mi), num2hex(E));
    help sorvane_mmse
    r = sorvane_measured(complex([1e3, -1e3], [0, 0]), [1 2], [1; -1], 1, 'channel', 1e3, 'noise', 1);
    printf('far apart, measured: %s %d\n', num2hex(r.mi), r.samples);
    help sorvane_measured" >octave.txt 2>&1 || true
grep -q "sorvane' is a function from the file $folder/sorvane.mex" octave.txt ||
    { echo "FAIL: the plug-in is not what runs"; status=1; }
grep -q "bound: 3fd7f2ac21860e22" octave.txt || { echo "FAIL: wrong bound"; status=1; }
grep -q "estimate: 1" octave.txt || { echo "FAIL: no estimate"; status=1; }
grep -q "Monte Carlo estimate of the mutual information" octave.txt || { echo "FAIL: help sorvane found no text"; status=1; }
grep -q "Closed-form lower bound" octave.txt || { echo "FAIL: help sorvane_floor found no text"; status=1; }
grep -q "far apart: 3ff0000000000000" octave.txt || { echo "FAIL: sorvane_gmi did not give exactly 1 bit"; status=1; }
grep -q "Monte Carlo estimate of the BICM rate" octave.txt || { echo "FAIL: help sorvane_gmi found no text"; status=1; }
# Two points far apart: the MI is the entropy of the priors, 2 - (3/4) log2 3.
grep -q "far apart, shaped: 1" octave.txt ||
    { echo "FAIL: sorvane_rates did not give the entropy of the priors"; status=1; }
grep -q "Every rate of a MIMO channel with a finite alphabet" octave.txt ||
    { echo "FAIL: help sorvane_rates found no text"; status=1; }
# Two points far apart: exactly 1 bit, and no error left (E = +0).
grep -q "far apart, mmse: 3ff0000000000000 0000000000000000" octave.txt ||
    { echo "FAIL: sorvane_mmse did not give exactly 1 bit and E = 0"; status=1; }
grep -q "with the MMSE matrix" octave.txt || { echo "FAIL: help sorvane_mmse found no text"; status=1; }
# Two samples exactly at two points far apart: exactly 1 bit.
grep -q "far apart, measured: 3ff0000000000000 2" octave.txt ||
    { echo "FAIL: sorvane_measured did not give exactly 1 bit"; status=1; }
grep -q "The rates of measured or simulated samples" octave.txt ||
    { echo "FAIL: help sorvane_measured found no text"; status=1; }
[ "$status" -eq 0 ] || cat octave.txt
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes"
echo "$got" | while read -r f; do printf '  %8d %s\n' "$(stat -c %s "$work/unpacked/$f")" "$f"; done
[ "$status" -eq 0 ] && echo "release archive: contents as expected, call and help work from the unpacked folder"
exit $status
