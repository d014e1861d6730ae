#!/usr/bin/env bash
# The binary interface of the Linux plug-ins and of the stand-in libmx, as a
# host sees it. Usage: check_interface.sh BUILD_DIR
set -u
build=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Dynamic symbols as "NAME@VERSION" (or "NAME" when unversioned), defined or imported.
defined() { readelf --dyn-syms -W "$1" | awk '$7 != "UND" && $4 != "SECTION" && $4 != "FILE" && NR > 3 && $8 != "" {print $8}' | grep -v '^MEX$\|^v7.3$'; }
imported() { readelf --dyn-syms -W "$1" | awk '$7 == "UND" && $8 != "" {print $8}'; }

for plugin in sorvane sorvane_floor sorvane_seed; do
    file=$build/$plugin.mexa64
    [ -f "$file" ] || { fail "$file missing"; continue; }

    exports=$(defined "$file")
    [ "$exports" = "mexFunction@@MEX" ] || fail "$plugin exports: $(echo $exports)"

    imports=$(imported "$file")
    # Exactly the host functions the entry point and the kernel call: none
    # missing, none unexpected.
    host_expected="mexErrMsgTxt mxCreateDoubleMatrix@v7.3 mxGetM mxGetN mxGetNumberOfElements mxGetPi mxGetPr mxIsComplex mxIsDouble mxIsSparse"
    [ "$plugin" = sorvane_seed ] && host_expected="mexErrMsgTxt mxGetNumberOfElements mxGetPr mxIsComplex mxIsDouble mxIsSparse"
    host_expected=$(echo $host_expected | tr ' ' '\n' | sort | tr '\n' ' ')
    host=$(echo "$imports" | grep -e '^mx' -e '^mex' | sort | tr '\n' ' ')
    [ "$host" = "$host_expected" ] || fail "$plugin imports from the host: $host; expected: $host_expected"
    # Every import is libmx's, libmex's, glibc's, libgcc_s's, or an optional weak hook.
    stray=$(echo "$imports" | grep -v -e '@GLIBC_' -e '@GCC_' -e '^mx' -e '^mex' \
        -e '^_ITM_' -e '^__gmon_start__$' -e '^_ZGTt' -e '^__cxa_pure_virtual$')
    [ -z "$stray" ] || fail "$plugin imports $(echo $stray)"
    weak_ok=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" && $5 != "WEAK" && $8 ~ /^(_ITM_|__gmon|_ZGTt|__cxa_pure)/')
    [ -z "$weak_ok" ] || fail "$plugin needs a hook that must stay weak: $weak_ok"

    # The floor of the systems it loads on: glibc 2.17 and libgcc_s 4.8.0.
    for floor in GLIBC_2.17 GCC_4.8.0; do
        prefix=${floor%%_*}_
        versions=$(echo "$imports" | sed -n "s/.*@\(${prefix}[0-9.]*\)\$/\1/p" | sort -uV)
        highest=$(echo "$versions" | tail -n 1)
        echo "$plugin: highest ${prefix%_} version imported: ${highest:-none} (floor $floor)"
        for v in $versions; do
            [ "$(printf '%s\n%s\n' "$v" "$floor" | sort -V | tail -n 1)" = "$floor" ] && continue
            fail "$plugin imports $(echo "$imports" | grep "@$v\$" | tr '\n' ' ')above $floor"
        done
    done
    # The seeding plug-in computes nothing; the kernels take exp and log at
    # their oldest entry points.
    [ "$plugin" = sorvane_seed ] && math="" || math="exp log"
    for name in $math; do
        echo "$imports" | grep -qx "$name@GLIBC_2.2.5" ||
            fail "$plugin imports $name as $(echo "$imports" | grep "^$name@" || echo nothing), not $name@GLIBC_2.2.5"
    done

    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    [ "$needed" = "ld-linux-x86-64.so.2 libc.so.6 libgcc_s.so.1 libm.so.6 libmex.so libmx.so libpthread.so.0 " ] ||
        fail "$plugin needs: $needed"
    readelf -d "$file" | grep -qE 'RPATH|RUNPATH' && fail "$plugin records a run path"
done

lib=$build/stand_in/libmx.so
readelf -d "$lib" | grep -q 'Library soname: \[libmx.so\]' || fail "libmx soname"
readelf -d "$build/stand_in/libmex.so" | grep -q 'Library soname: \[libmex.so\]' || fail "libmex soname"
versioned=$(defined "$lib" | grep '@')
[ "$versioned" = "mxCreateDoubleMatrix@@v7.3" ] || fail "libmx versions: $(echo $versioned)"

if [ "$failures" -eq 0 ]; then echo "plug-in interface: all checks passed"; fi
exit $((failures > 0))
