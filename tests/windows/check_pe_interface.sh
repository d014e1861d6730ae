#!/usr/bin/env bash
# The export and import tables of the Windows plug-ins.
# Usage: check_pe_interface.sh BUILD_DIR
# The plug-ins and what each takes from the host: tests/support/plugins.table.
set -u
build=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
nm=$(command -v x86_64-w64-mingw32-nm || command -v nm)

# Imports no plug-in may have, by what they would do.
denied=$(grep -v '^#' "$(dirname "$0")/denied_imports.table")
# The denied imports the static runtime still brings, each with why it is
# there and why it is never called (tests/windows/check_pe_calls.sh sees
# that no plug-in calls one under Wine). --gc-sections drops little here: ld's
# PE linker script keeps every function's unwind data (.pdata), and the
# unwind data keeps its function, so whatever an object file of the runtime
# defines stays once the object is linked in. An excuse that no plug-in
# needs any more fails, so that this list stays true.
excused=$(cat <<'END'
fopen: libstdc++'s file buffer (basic_file.o), linked in under std::cout's stdio_filebuf (ios_init.o); the plug-ins open no file stream
_wfopen: the same file buffer's open of a wide file name
_fdopen: the same file buffer's attach to a file descriptor, which no plug-in makes
LoadLibraryW: MinGW-w64's rand_s (libmsvcrt.a's rand_s.o), which on first use looks for rand_s in msvcrt.dll and else loads advapi32.dll for RtlGenRandom; libstdc++'s std::random_device calls it (random.o, linked in under the string instantiations), and no plug-in makes a random_device
GetProcAddress: the same rand_s's look-up of rand_s, or of RtlGenRandom
END
)

table=$(dirname "$0")/../support/plugins.table
# The host functions taken at their _730 entry points: those of libmx's map.
large_array=$(sed -n 's/.*global:\(.*\)/\1/p' "$(dirname "$0")/../../host/mex/libmx.map" | tr -d ';' | tr ' ' '\n' | grep . | sort)
[ -n "$large_array" ] || fail "no _730 entry points in host/mex/libmx.map"
large_array_pattern="^\($(echo $large_array | sed 's/ /\\|/g')\)\$"
plugins=$(grep -v -e '^#' -e '^[[:space:]]*$' "$table" | awk '{print $1}')
[ -n "$plugins" ] || fail "no plug-ins in $table"
excuses_used=""
for plugin in $plugins; do
    read -r _ libm expected < <(awk -v p="$plugin" '$1 == p' "$table")
    file=$build/$plugin.mexw64
    [ -f "$file" ] || { fail "$file missing"; continue; }
    table_text=$($objdump -p "$file")

    # The export table: exactly one name, mexFunction.
    exports=$(echo "$table_text" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
    [ "$exports" = "mexFunction " ] || fail "$plugin exports: $exports"

    # The DLLs it needs: libmx.dll, libmex.dll and Windows system DLLs.
    dlls=$(echo "$table_text" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
    for dll in $dlls; do
        case "$dll" in
            libmx.dll|libmex.dll|KERNEL32.dll|msvcrt.dll|USER32.dll|ADVAPI32.dll|api-ms-win-*) ;;
            *) fail "$plugin needs $dll" ;;
        esac
    done
    case "$dlls" in *libmx.dll*) ;; *) fail "$plugin does not import libmx.dll" ;; esac
    case "$dlls" in *libmex.dll*) ;; *) fail "$plugin does not import libmex.dll" ;; esac

    # Every import by name, as "DLL NAME".
    imports=$(echo "$table_text" | awk '/DLL Name:/ {dll = $3; next} /^$/ {dll = ""}
                                        dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ {print dll, $3}' | sort -u)

    # What it takes from libmx.dll and libmex.dll: exactly the host functions
    # the entry point and the kernel call, none missing, none unexpected.
    host=$(echo "$imports" | awk '$1 ~ /^libme?x\.dll$/ {print $2}' | sort | tr '\n' ' ')
    expected=$(echo $expected | tr ' ' '\n' | sed "s/$large_array_pattern/&_730/" | sort | tr '\n' ' ')
    [ "$host" = "$expected" ] || fail "$plugin imports from the host: $host; expected: $expected"
    for name in $large_array; do
        case " $host" in *" $name "*) fail "$plugin imports the small-array $name" ;; esac
    done

    # The kernels' exp and log are MinGW-w64's own (libmingwex's x87 code),
    # linked in, not the C runtime's.
    [ "$libm" = - ] && math="" || math=$(echo "$libm" | tr ',' ' ')
    for name in $math; do
        $nm "$file" | grep -qx "[0-9a-f]* T $name" || fail "$plugin does not define $name inside"
        echo "$imports" | awk '{print $2}' | grep -qx "$name" && fail "$plugin imports $name"
    done

    # No import does what a plug-in must not do, but for the excused ones.
    while IFS=: read -r category names; do
        for name in $(echo "$imports" | awk '{print $2}' | grep -xE "${names# }"); do
            if echo "$excused" | grep -q "^$name:"; then
                excuses_used="$excuses_used $name"
            else
                fail "$plugin imports $(echo "$imports" | awk -v n="$name" '$2 == n {print $2 " from " $1; exit}') ($category)"
            fi
        done
    done <<< "$denied"
done

for name in $(echo "$excused" | sed 's/:.*//'); do
    case " $excuses_used " in
        *" $name "*) echo "excused: $(echo "$excused" | grep "^$name:")" ;;
        *) fail "no plug-in imports $name any more: drop its excuse" ;;
    esac
done

[ "$failures" -eq 0 ] && echo "Windows plug-in interface: all checks passed"
exit $((failures > 0))
