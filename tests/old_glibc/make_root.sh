#!/usr/bin/env bash
# Makes a Debian root that tests share, with debootstrap, in
# BUILD_DIR/old_glibc/SUITE, once per build folder and package list. Tests
# running side by side take turns under the root's lock: one makes it, the
# others wait and use it. Exits 77 (reported as skipped) where no root can
# be made.
# Usage: make_root.sh BUILD_DIR [SUITE]   (SUITE: bullseye, the default, or trixie)
set -eu
suite=${2:-bullseye}
work=$(cd "$1" && pwd)/old_glibc
root=$work/$suite
mkdir -p "$work"

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# What the tests run there.
case "$suite" in
    # Debian 11 (glibc 2.31, Python 3.9, NumPy 1.19): a C host of the plug-ins
    # (g++), a build of the plug-ins and the C library with its own CMake,
    # Octave headers and Python, whose results Octave and Python check; and
    # the wheel in a virtual environment of its Python.
    bullseye) name="Debian 11"
              packages=g++,libc6-dev,cmake,make,octave,liboctave-dev,python3-numpy,python3-venv ;;
    # Debian 13 (Python 3.13, NumPy 2): the wheel in a virtual environment.
    trixie) name="Debian 13"
            packages=python3-numpy,python3-venv ;;
    *) echo "FAIL: no package list for the suite $suite"; exit 1 ;;
esac

[ "$(id -u)" -eq 0 ] || skip "making and entering a chroot needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
[ -f "/usr/share/debootstrap/scripts/$suite" ] || skip "this debootstrap knows no suite $suite"

exec 9>"$work/$suite.lock"
flock 9

if [ "$(cat "$root/.complete" 2>/dev/null)" != "$packages" ]; then
    # The Debian archive this machine's apt already uses (not its security
    # or updates suites).
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' 2>/dev/null |
             awk '$3 == "deb" && $2 !~ /-/ {print $1; exit}')
    [ -n "$mirror" ] || skip "apt's configuration names no Debian archive"
    echo "making a $name root from $mirror (a few minutes, once per build folder)"
    # A root left mounted is never removed: --one-file-system keeps rm off
    # whatever is mounted there, and the check says so.
    if grep -qF " $root/" /proc/mounts; then
        echo "FAIL: something is mounted under $root:"
        grep -F " $root/" /proc/mounts
        exit 1
    fi
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    log=$work/debootstrap_$suite.log
    if ! debootstrap --variant=minbase --include="$packages" "$suite" "$root" "$mirror" >"$log" 2>&1; then
        tail -n 5 "$log"
        for m in $(awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/mounts | sort -r); do
            umount -l "$m" || true
        done
        grep -qF " $root/" /proc/mounts || rm -rf --one-file-system "$root"
        skip "debootstrap could not make the $name root from $mirror (log: $log)"
    fi
    echo "$packages" >"$root/.complete"
fi
