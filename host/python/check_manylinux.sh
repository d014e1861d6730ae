#!/usr/bin/env bash
# The binary interface of the C library that the Python package loads with
# ctypes, against what a manylinux2014 (manylinux_2_17_x86_64) wheel may
# use: glibc symbol versions up to 2.17, libgcc_s versions up to 4.8.0,
# nothing of libstdc++ (it is linked in) and nothing of Python (ctypes loads
# a plain library), only the libraries of that policy, and exactly the
# functions of host/c_api/sorvane.h exported. Usage:
#   check_manylinux.sh [--stripped] LIBRARY.so
# --stripped: the file has no static symbol table (the wheel's copy), so the
# glibc forwarders, which only that table names, are not checked; the
# library before stripping is. Prints the highest versions imported, and
# exits 0 when every check passes.
set -u
stripped=0
[ "${1:-}" = --stripped ] && { stripped=1; shift; }
file=$1
here=$(dirname "$0")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$file" ] || { echo "FAIL: $file missing"; exit 1; }
readelf -h "$file" | grep -q 'Machine:.*X86-64' || fail "$file is not an x86-64 ELF file"

syms=$(readelf --dyn-syms -W "$file")
imported=$(echo "$syms" | awk '$7 == "UND" && $8 != "" {print $8}')
exported=$(echo "$syms" | awk '$7 != "UND" && NR > 3 && $4 != "SECTION" && $4 != "FILE" && $8 != "" {print $8}' |
           sed 's/@.*//' | sort -u)

# The exports are the header's functions, no more and no fewer.
declared=$(sed -n 's/^SORVANE_API .*[ *]\(sorvane_[a-z0-9_]*\)(.*/\1/p' "$here/../c_api/sorvane.h" | sort -u)
[ -n "$declared" ] || fail "no SORVANE_API function read from $here/../c_api/sorvane.h"
[ "$(echo $exported)" = "$(echo $declared)" ] ||
    fail "exports $(echo $exported), where host/c_api/sorvane.h declares $(echo $declared)"

# Versioned imports: glibc's and libgcc_s's only, none of libstdc++'s.
. "$here/../mex/linux/version_floor.sh" || exit 1
while IFS= read -r line; do
    case "$line" in
        above*) fail "imports ${line#*: }${line%%:*}" ;;
        *) echo "$line" ;;
    esac
done <<< "$(version_floor "$imported")"
cxx=$(echo "$imported" | grep -e '@GLIBCXX_' -e '@CXXABI_')
[ -z "$cxx" ] || fail "imports from libstdc++: $(echo $cxx)"
other=$(echo "$imported" | grep '@' | grep -v -e '@GLIBC_' -e '@GCC_' -e '@GLIBCXX_' -e '@CXXABI_')
[ -z "$other" ] || fail "imports other versions: $(echo $other)"
# Unversioned imports: only weak ones (the start files' hooks, libstdc++'s
# __cxa_pure_virtual), which stay unresolved where nothing defines them;
# and nothing of Python, whose names no process that loads the library
# with ctypes is bound to resolve for it.
unversioned=$(echo "$syms" | awk '$7 == "UND" && $8 != "" && $8 !~ /@/ && $5 != "WEAK" {print $8}')
[ -z "$unversioned" ] || fail "imports unversioned: $(echo $unversioned)"
python=$(echo "$imported" | grep -e '^_\?Py')
[ -z "$python" ] || fail "imports from Python: $(echo $python)"
for name in exp log; do
    echo "$imported" | grep -qx "$name@GLIBC_2.2.5" ||
        fail "imports $name as $(echo "$imported" | grep "^$name@" || echo nothing), not $name@GLIBC_2.2.5"
done
# Every forwarder of host/mex/linux/glibc_floor.c reaches glibc.
. "$here/../mex/linux/self_bound_forwarders.sh" || exit 1
if [ "$stripped" -eq 1 ]; then
    readelf -SW "$file" | grep -q ' \.symtab ' && fail "$file is not stripped: it has a .symtab"
else
    for name in $(self_bound_forwarders "$file" "$imported"); do
        [ "$name" = no-symbol-table ] && fail "no symbol table: the glibc forwarders cannot be checked" ||
            fail "defines $name and imports no $name@GLIBC_2.2.5: its forwarder calls itself"
    done
fi

# The libraries manylinux2014 allows, and the loader, which every
# dynamically linked process on x86-64 has and which holds __tls_get_addr
# before glibc 2.34. No libpython and no libstdc++ (linked in).
allowed="ld-linux-x86-64.so.2 libc.so.6 libdl.so.2 libgcc_s.so.1 libm.so.6 libnsl.so.1 libpthread.so.0
         libresolv.so.2 librt.so.1 libutil.so.1"
needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
echo "needs: $(echo $needed)"
for lib in $needed; do
    echo " $allowed " | tr '\n' ' ' | grep -q " $lib " || fail "needs $lib, outside manylinux2014"
done
readelf -d "$file" | grep -qE 'RPATH|RUNPATH' && fail "records a run path"

if [ "$failures" -eq 0 ]; then echo "manylinux2014 interface: all checks passed"; fi
exit $((failures > 0))
