#!/usr/bin/env bash
# The export and import tables of the Windows plug-ins.
# Usage: check_pe_interface.sh BUILD_DIR
set -u
build=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)

for plugin in sorvane sorvane_floor sorvane_seed; do
    file=$build/$plugin.mexw64
    [ -f "$file" ] || { fail "$file missing"; continue; }
    table=$($objdump -p "$file")

    # The export table: exactly one name, mexFunction.
    exports=$(echo "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
    [ "$exports" = "mexFunction " ] || fail "$plugin exports: $exports"

    # The DLLs it needs: libmx.dll, libmex.dll and Windows system DLLs.
    dlls=$(echo "$table" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
    for dll in $dlls; do
        case "$dll" in
            libmx.dll|libmex.dll|KERNEL32.dll|msvcrt.dll|USER32.dll|ADVAPI32.dll|api-ms-win-*) ;;
            *) fail "$plugin needs $dll" ;;
        esac
    done
    case "$dlls" in *libmx.dll*) ;; *) fail "$plugin does not import libmx.dll" ;; esac
    case "$dlls" in *libmex.dll*) ;; *) fail "$plugin does not import libmex.dll" ;; esac

    # What it takes from libmx.dll and libmex.dll, by name.
    host=$(echo "$table" | awk '/DLL Name: libme?x\.dll/ {take = 1; next} /DLL Name:/ || /^$/ {take = 0}
                                take && NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' | sort | tr '\n' ' ')
    # Exactly the host functions the entry point and the kernel call: none
    # missing, none unexpected.
    expected="mexErrMsgTxt mxCreateDoubleMatrix_730 mxGetM mxGetN mxGetNumberOfElements mxGetPi mxGetPr mxIsComplex mxIsDouble mxIsSparse"
    [ "$plugin" = sorvane_seed ] && expected="mexErrMsgTxt mxGetNumberOfElements mxGetPr mxIsComplex mxIsDouble mxIsSparse"
    expected=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
    [ "$host" = "$expected" ] || fail "$plugin imports from the host: $host; expected: $expected"
    case " $host" in *" mxCreateDoubleMatrix "*) fail "$plugin imports the small-array mxCreateDoubleMatrix" ;; esac
done

[ "$failures" -eq 0 ] && echo "Windows plug-in interface: all checks passed"
exit $((failures > 0))
