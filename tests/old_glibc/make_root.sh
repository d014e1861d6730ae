#!/usr/bin/env bash
# Makes the Debian 11 (bullseye, glibc 2.31) root that the tests under
# tests/old_glibc/ share, with debootstrap, in BUILD_DIR/old_glibc/bullseye,
# once per build folder and package list. Tests running side by side take
# turns under a lock: one makes the root, the others wait and use it.
# Exits 77 (reported as skipped) where no root can be made.
# Usage: make_root.sh BUILD_DIR
set -eu
work=$(cd "$1" && pwd)/old_glibc
root=$work/bullseye
mkdir -p "$work"

skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "making and entering a chroot needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

# What the tests run there: a C host of the plug-ins (g++), and a build of
# the plug-ins and the Python module with Debian 11's own CMake, Octave
# headers, Python, NumPy and pybind11, whose results Octave and Python check.
packages=g++,libc6-dev,cmake,make,octave,liboctave-dev,python3-dev,python3-numpy,pybind11-dev

exec 9>"$work/root.lock"
flock 9

if [ "$(cat "$root/.complete" 2>/dev/null)" != "$packages" ]; then
    # The Debian archive this machine's apt already uses (not its security
    # or updates suites).
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(TARGET_OF)' 2>/dev/null |
             awk '$3 == "deb" && $2 !~ /-/ {print $1; exit}')
    [ -n "$mirror" ] || skip "apt's configuration names no Debian archive"
    echo "making a Debian 11 root from $mirror (a few minutes, once per build folder)"
    # A root left mounted is never removed: --one-file-system keeps rm off
    # whatever is mounted there, and the check says so.
    if grep -qF " $root/" /proc/mounts; then
        echo "FAIL: something is mounted under $root:"
        grep -F " $root/" /proc/mounts
        exit 1
    fi
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    if ! debootstrap --variant=minbase --include="$packages" bullseye "$root" "$mirror" \
            >"$work/debootstrap.log" 2>&1; then
        tail -n 5 "$work/debootstrap.log"
        for m in $(awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/mounts | sort -r); do
            umount -l "$m" || true
        done
        grep -qF " $root/" /proc/mounts || rm -rf --one-file-system "$root"
        skip "debootstrap could not make the root from $mirror (log: $work/debootstrap.log)"
    fi
    echo "$packages" >"$root/.complete"
fi
