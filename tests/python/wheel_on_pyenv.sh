#!/usr/bin/env bash
# The wheel on every pyenv interpreter of this machine, each in a fresh
# virtual environment, from outside the source tree:
# - CPython 3.8 and newer install it (without NumPy: --no-deps) and load
#   its library with ctypes, whose version is printed; every module of the
#   package compiles (no syntax above 3.8); and `import sorvane` either
#   gives the plug-ins' bits (tests/python/wheel_calls.py, where NumPy is
#   there) or fails with ImportError alone, saying that NumPy 1.19 or newer
#   is needed;
# - CPython 3.6 and 3.7 have pip refuse it: for its Requires-Python, or
#   for its platform tag where pip is older than 20.3.
# Exits 77 (reported as skipped) where pyenv has no interpreter.
# Usage: wheel_on_pyenv.sh BUILD_DIR SOURCE_DIR WHEEL_DIR
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
wheel=$(ls "$(cd "$3" && pwd)"/sorvane-*.whl)
calls=$src/tests/python/wheel_calls.py
versions=$(pyenv root 2>/dev/null || echo "$HOME/.pyenv")/versions
work=$build/wheel_on_pyenv
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(echo "$wheel" | wc -l)" -eq 1 ] || { echo "FAIL: not one wheel in $3: $wheel"; exit 1; }
pythons=$(ls -d "$versions"/3.* 2>/dev/null | sort -V)
[ -n "$pythons" ] || { echo "SKIPPED: no pyenv interpreter in $versions"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
# The calls run in an empty folder outside the source tree.
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
cd "$outside"
cp "$calls" .
calls=$outside/wheel_calls.py
unset PYTHONPATH PYTHONHOME VIRTUAL_ENV
export PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1

/usr/bin/python3 "$calls" octave >"$work/wheel_calls.m"
OCTAVE_HISTFILE=/dev/null timeout 300 octave-cli --norc --no-history --no-window-system \
    --path "$build/octave" --path "$src/toolbox" "$work/wheel_calls.m" >"$work/octave.txt"
/usr/bin/python3 "$calls" hex "$work/octave.txt" >"$work/expected.txt"
[ -s "$work/expected.txt" ] || fail "no values from Octave"

# A program that loads the library as the package does and prints its
# version, and one that imports the package.
load_library='import ctypes, pathlib, sysconfig
lib = ctypes.CDLL(str(pathlib.Path(sysconfig.get_path("platlib")) / "sorvane" / "libsorvane.so"))
lib.sorvane_version.restype = ctypes.c_char_p
print(lib.sorvane_version().decode())'
import_package='import sorvane; print(sorvane.__version__)'

for home in $pythons; do
    v=$(basename "$home")
    env=$work/venv-$v
    log=$work/$v.log
    "$home/bin/python" -m venv "$env" >"$log" 2>&1 || { cat "$log"; fail "$v: no virtual environment"; continue; }
    py=$env/bin/python
    case "$v" in
        3.[67].*)
            if "$py" -m pip install --no-index --no-deps "$wheel" >"$log" 2>&1; then
                fail "$v: pip installed the wheel (Requires-Python >= 3.8)"
            # pip 20 and newer; pip 18.
            elif grep -qE "requires a different Python|requires Python '>=3.8' but" "$log"; then
                echo "$v: pip refuses it: $(grep -oE "(Package 'sorvane'|sorvane) requires.*Python.*" "$log" | head -n 1)"
            # pip before 20.3 (CPython 3.6's 18.1) knows no manylinux_2_17 tag.
            elif grep -q "is not a supported wheel on this platform" "$log"; then
                echo "$v: pip $("$py" -m pip --version | cut -d' ' -f2) refuses it for its tag: $(tail -n 1 "$log")"
            else
                cat "$log"; fail "$v: pip failed other than for Requires-Python"
            fi
            continue ;;
    esac
    "$py" -m pip install --no-index --no-deps "$wheel" >"$log" 2>&1 || { cat "$log"; fail "$v: pip install"; continue; }
    library=$("$py" -c "$load_library" 2>&1) || { echo "$library"; fail "$v: the library does not load"; continue; }
    "$py" -m compileall -q "$("$py" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')/sorvane" \
        >"$log" 2>&1 || { cat "$log"; fail "$v: the package does not compile"; }
    if "$py" -c 'import numpy' 2>/dev/null; then
        "$py" "$calls" >"$work/$v.txt" 2>"$log" || { cat "$log"; fail "$v: the calls"; continue; }
        diff -u "$work/expected.txt" "$work/$v.txt" >/dev/null || { diff -u "$work/expected.txt" "$work/$v.txt"; fail "$v: not the plug-ins' bits"; }
        echo "$v: library $library, NumPy $("$py" -c 'import numpy; print(numpy.__version__)'): the plug-ins' bits"
        continue
    fi
    out=$("$py" -c "$import_package" 2>&1) && { fail "$v: import sorvane without NumPy printed $out"; continue; }
    last=$(echo "$out" | tail -n 1)
    case "$last" in
        ImportError:*NumPy*1.19*) echo "$v: library $library; without NumPy: $last" ;;
        *) echo "$out"; fail "$v: import sorvane without NumPy fails otherwise than by ImportError naming NumPy 1.19" ;;
    esac
done

[ "$failures" -eq 0 ] && echo "pyenv interpreters: all as expected"
exit $((failures > 0))
