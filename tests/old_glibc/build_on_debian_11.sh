#!/usr/bin/env bash
# Builds the plug-ins and the Python package's C library on Debian 11 (glibc 2.31, GCC 10,
# CMake 3.18, Octave 6.1, Python 3.9), in the root that make_root.sh keeps in
# the build folder, and uses what it built there:
# - the Octave plug-in tests in its Octave;
# - the .mexa64 plug-ins in the C host of run.sh, whose calls must print the
#   same bytes as the same host with this machine's plug-ins;
# - the package, with the library built there, imported in its Python, one
#   call of each function, the same bits as this machine's package;
# - the interface checks of both on the files built there.
# A forwarder of the glibc floor that calls itself hangs the first call:
# every run has a time limit. Exits 77 (reported as skipped) where no root
# can be made.
# Usage: build_on_debian_11.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
here=$src/tests/old_glibc
work=$build/old_glibc
root=$work/bullseye

bash "$here/make_root.sh" "$build" || exit $?
for f in sorvane.mexa64 sorvane_floor.mexa64 sorvane_seed.mexa64 sorvane_gmi.mexa64 sorvane_rates.mexa64 \
         sorvane_mmse.mexa64 sorvane_measured.mexa64 python/sorvane/libsorvane.so; do
    [ -f "$build/$f" ] || { echo "FAIL: $build/$f missing: build this machine's plug-ins and library first"; exit 1; }
done

status=0
fail() { echo "FAIL: $*"; status=1; }
in_root() { chroot "$root" /bin/bash -c "$1"; }

# The sources as a user has them, without build folders or the repository.
inside=$root/sorvane_build
rm -rf --one-file-system "$inside"
mkdir -p "$inside/src"
(cd "$src" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$inside/src"

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
targets="sorvane_mexa64 sorvane_floor_mexa64 sorvane_seed_mexa64 sorvane_gmi_mexa64 sorvane_rates_mexa64 sorvane_mmse_mexa64
         sorvane_measured_mexa64
         sorvane_octave sorvane_floor_octave sorvane_seed_octave sorvane_gmi_octave sorvane_rates_octave sorvane_mmse_octave
         sorvane_measured_octave sorvane_c_api"
echo "building on $(in_root 'ldd --version | head -n 1; gcc --version | head -n 1; cmake --version | head -n 1' | tr '\n' ';')"
start=$SECONDS
if ! in_root "cd /sorvane_build && cmake -S src -B build -DBUILD_TESTING=OFF >configure.log 2>&1 &&
              cmake --build build -j $jobs --target $(echo $targets) >build.log 2>&1"; then
    tail -n 30 "$inside/configure.log" "$inside/build.log" 2>/dev/null
    echo "FAIL: the build on Debian 11 failed (logs: $inside/configure.log, $inside/build.log)"
    exit 1
fi
echo "built in $((SECONDS - start)) s"

# The Octave plug-in tests that need nothing beyond Octave itself, on the
# plug-ins built there (parallel and ergodic, which load the parallel
# package, are left out). memory and gmi read /proc/self/status: /proc is
# mounted in a mount namespace of each Octave run's own, so that the mount
# ends with it however it ends; where no namespace can be made, it is
# mounted for these runs alone and unmounted on every exit.
if unshare --mount --propagation private true 2>/dev/null; then
    with_proc() {
        unshare --mount --propagation private /bin/bash -c \
            'mount -t proc proc "$0/proc" && exec chroot "$0" /bin/bash -c "$1"' "$root" "$1"
    }
else
    trap 'umount "$root/proc" 2>/dev/null || true' EXIT
    mount -t proc proc "$root/proc"
    with_proc() { in_root "$1"; }
fi
for name in refusals values statistics memory seed gmi gmi_statistics rates rates_values mmse measured; do
    if with_proc "cd /sorvane_build && OCTAVE_HISTFILE=/dev/null timeout 300 octave-cli --norc --no-history \
                    --no-window-system --path build/octave --path src/toolbox --path src/examples \
                    --path src/tests/octave src/tests/octave/test_$name.m" >"$work/octave_$name.txt" 2>&1; then
        echo "octave test_$name: $(tail -n 1 "$work/octave_$name.txt")"
    else
        cat "$work/octave_$name.txt"
        fail "octave test_$name on Debian 11"
    fi
done
grep -qF " $root/proc " /proc/mounts && umount "$root/proc"
trap - EXIT

# The .mexa64 files built there, in the C host built there, against this
# machine's plug-ins in this machine's host.
. "$here/host.sh"
mkdir -p "$inside/host" "$work/build_native"
in_root "$(declare -f build_host); build_host gcc g++ /sorvane_build/host /sorvane_build/src"
ran() {   # WHAT EXIT_STATUS: a word on a run that did not end well
    [ "$2" -eq 124 ] && fail "$1: no end within the time limit (a call that never returns)"
    [ "$2" -eq 0 ] || [ "$2" -eq 124 ] || fail "$1: exit status $2"
}
rc=0
in_root 'cd /sorvane_build/host && LD_LIBRARY_PATH=. timeout 60 ./load_host ../build' >"$work/built_there.txt" 2>&1 || rc=$?
ran "the C host on the .mexa64 files built on Debian 11" $rc
build_host cc c++ "$work/build_native" "$src"
(cd "$work/build_native" && LD_LIBRARY_PATH=. timeout 60 ./load_host "$build") >"$work/built_here.txt" 2>&1 || true
if diff -u "$work/built_here.txt" "$work/built_there.txt"; then
    echo "the .mexa64 files built on Debian 11: $(grep -c . "$work/built_there.txt") lines of calls, as this machine's"
else
    fail "the .mexa64 files built on Debian 11 differ from this machine's (above: - here, + Debian 11)"
fi
grep -qx done "$work/built_there.txt" || fail "the host did not finish its calls on the plug-ins built on Debian 11"

# The package with the library built there, in Debian 11's Python, against
# this machine's.
rc=0
in_root 'cd /sorvane_build && PYTHONPATH=build/python PYTHONDONTWRITEBYTECODE=1 timeout 60 python3 src/tests/old_glibc/python_calls.py' \
    >"$work/python_there.txt" 2>&1 || rc=$?
ran "the package with the library built on Debian 11, imported and called in its Python" $rc
rc=0
PYTHONPATH=$build/python PYTHONDONTWRITEBYTECODE=1 timeout 60 /usr/bin/python3 "$here/python_calls.py" \
    >"$work/python_here.txt" 2>&1 || rc=$?
ran "this machine's package, imported and called" $rc
if diff -u "$work/python_here.txt" "$work/python_there.txt"; then
    cat "$work/python_there.txt"
else
    fail "the library built on Debian 11 gives other results (above: - here, + Debian 11)"
fi

# Their binary interface, as for the binaries built here.
bash "$src/host/python/check_manylinux.sh" "$inside/build/python/sorvane/libsorvane.so" ||
    fail "the library built on Debian 11: host/python/check_manylinux.sh"
bash "$src/tests/checks/check_interface.sh" "$inside/build" || fail "the plug-ins built on Debian 11: tests/checks/check_interface.sh"

[ "$status" -eq 0 ] && echo "Debian 11 (glibc 2.31): the plug-ins and the library built there pass"
exit $status
