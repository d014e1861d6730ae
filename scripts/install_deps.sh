#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the build and the tests
# need and that are missing.
set -euo pipefail

packages=(cmake g++ make libgtest-dev valgrind octave liboctave-dev octave-parallel gnuplot-nox g++-mingw-w64-x86-64 wine wine64
          debootstrap g++-aarch64-linux-gnu qemu-user clang libclang-rt-14-dev libfuzzer-14-dev slurm-wlm munge iproute2
          python3-numpy python3-pytest python3-build python3-setuptools
          python3-wheel python3-venv python3-matplotlib python3-distributed python3-threadpoolctl mypy)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
