#!/usr/bin/env bash
# The binary interface of the Linux plug-ins and of the stand-in libmx, as a
# host sees it. Usage: check_interface.sh BUILD_DIR
# The plug-ins and what each takes from the host: tests/support/plugins.table.
set -u
build=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$(dirname "$0")/../../host/mex/linux/self_bound_forwarders.sh" || exit 1
. "$(dirname "$0")/../../host/mex/linux/version_floor.sh" || exit 1

# Dynamic symbols as "NAME@VERSION" (or "NAME" when unversioned), defined or imported.
defined() { readelf --dyn-syms -W "$1" | awk '$7 != "UND" && $4 != "SECTION" && $4 != "FILE" && NR > 3 && $8 != "" {print $8}' | grep -v '^MEX$\|^v7.3$'; }
imported() { readelf --dyn-syms -W "$1" | awk '$7 == "UND" && $8 != "" {print $8}'; }

# Imports no plug-in may have, by what they would do, as "category: names"
# (an extended regular expression on the name without its version). The
# plug-ins read no environment variable and no file, load nothing and start
# no thread or process; none of these is imported today, so none is excused.
denied=$(cat <<'END'
environment access: getenv|secure_getenv|__secure_getenv|__libc_secure_getenv|setenv|unsetenv|putenv|clearenv|environ|__environ|_environ
file opening: open|open64|__open_2|__open64_2|openat|openat64|__openat_2|__openat64_2|creat|creat64|fopen|fopen64|freopen|freopen64|fdopen|fmemopen|tmpfile|tmpfile64|mkstemp|mkstemp64|mkostemp|mkostemp64|opendir|fdopendir|name_to_handle_at|open_by_handle_at
dynamic loading: dlopen|dlmopen|dlsym|dlvsym|__libc_dlopen_mode|__libc_dlsym
thread creation: pthread_create|thrd_create|clone|clone3|__clone
process creation: fork|vfork|_Fork|__fork|execve|execv|execvp|execvpe|execl|execle|execlp|fexecve|posix_spawn|posix_spawnp|system|popen
END
)

# Every glibc and libgcc_s import of the plug-ins today, version included:
# a new one, or a new version of one, fails by name. Each is there for what
# the plug-ins do (messages on the standard output, the rand() noise, the
# mathematics, the fast path's checks) or for the libstdc++ linked in (its
# streams, locales, exceptions and mutexes).
allowed=$(cat <<'END'
# the shared library's start and end, thread-local storage, errors
__cxa_atexit@GLIBC_2.2.5 __cxa_finalize@GLIBC_2.2.5 __tls_get_addr@GLIBC_2.3 __errno_location@GLIBC_2.2.5
abort@GLIBC_2.2.5
# memory and strings
malloc@GLIBC_2.2.5 realloc@GLIBC_2.2.5 free@GLIBC_2.2.5 memchr@GLIBC_2.2.5 memcmp@GLIBC_2.2.5
memcpy@GLIBC_2.14 memmove@GLIBC_2.2.5 memset@GLIBC_2.2.5 strcmp@GLIBC_2.2.5 strdup@GLIBC_2.2.5
strerror@GLIBC_2.2.5 strlen@GLIBC_2.2.5 strncmp@GLIBC_2.2.5 strncpy@GLIBC_2.2.5 strtol@GLIBC_2.2.5
sprintf@GLIBC_2.2.5 vsnprintf@GLIBC_2.2.5
# the standard streams under std::cout and libstdc++'s terminate message,
# and its stdio buffer's calls on a FILE it is handed (it opens none)
stdin@GLIBC_2.2.5 stdout@GLIBC_2.2.5 stderr@GLIBC_2.2.5 fflush@GLIBC_2.2.5 fputc@GLIBC_2.2.5
fputs@GLIBC_2.2.5 fwrite@GLIBC_2.2.5 fread@GLIBC_2.2.5 fseeko64@GLIBC_2.2.5 ftello64@GLIBC_2.2.5
getc@GLIBC_2.2.5 ungetc@GLIBC_2.2.5 putc@GLIBC_2.2.5 getwc@GLIBC_2.2.5 putwc@GLIBC_2.2.5
ungetwc@GLIBC_2.2.5
# libstdc++'s locales and character conversions (the streams use the "C" locale)
__ctype_get_mb_cur_max@GLIBC_2.2.5 __duplocale@GLIBC_2.2.5 __freelocale@GLIBC_2.2.5
__newlocale@GLIBC_2.2.5 __uselocale@GLIBC_2.3 __nl_langinfo_l@GLIBC_2.2.5 __iswctype_l@GLIBC_2.2.5
__wctype_l@GLIBC_2.2.5 __towlower_l@GLIBC_2.2.5 __towupper_l@GLIBC_2.2.5 __strcoll_l@GLIBC_2.2.5
__strxfrm_l@GLIBC_2.2.5 __wcscoll_l@GLIBC_2.2.5 __wcsxfrm_l@GLIBC_2.2.5 __strftime_l@GLIBC_2.3
__wcsftime_l@GLIBC_2.3 __strtod_l@GLIBC_2.2.5 __strtof_l@GLIBC_2.2.5 strtold_l@GLIBC_2.3
btowc@GLIBC_2.2.5 wctob@GLIBC_2.2.5 mbrtowc@GLIBC_2.2.5 mbsnrtowcs@GLIBC_2.2.5 mbsrtowcs@GLIBC_2.2.5
wcrtomb@GLIBC_2.2.5 wcsnrtombs@GLIBC_2.2.5 wcscmp@GLIBC_2.2.5 wcslen@GLIBC_2.2.5 wmemchr@GLIBC_2.2.5
wmemcpy@GLIBC_2.2.5 wmemmove@GLIBC_2.2.5 wmemset@GLIBC_2.2.5 iconv@GLIBC_2.2.5
iconv_open@GLIBC_2.2.5 iconv_close@GLIBC_2.2.5
# the translated texts of libstdc++'s own exceptions (its __throw_* helpers)
gettext@GLIBC_2.2.5 dgettext@GLIBC_2.2.5 bind_textdomain_codeset@GLIBC_2.2.5
# libstdc++'s mutexes and one-time initialisation; syscall is its futex
# wait on a function-local static that another thread is initialising
# (guard.o), and nothing else
pthread_mutex_lock@GLIBC_2.2.5 pthread_mutex_unlock@GLIBC_2.2.5 pthread_once@GLIBC_2.2.5
syscall@GLIBC_2.2.5
# the libstdc++ of GCC 10 (built on Debian 11): its test of whether
# libpthread is loaded (a weak __pthread_key_create), and __cxa_pure_virtual's
# message written to descriptor 2
__pthread_key_create@GLIBC_2.2.5 write@GLIBC_2.2.5
# the noise and its seed, and the mathematics (exp and log at their oldest
# entry points, see host/mex/linux/glibc_floor.c); the clang build calls sin and
# cos where GCC calls sincos, trunc where GCC inlines it, and nan where GCC
# folds std::nan("") (the rates not asked for)
rand@GLIBC_2.2.5 srand@GLIBC_2.2.5 exp@GLIBC_2.2.5 log@GLIBC_2.2.5 sqrt@GLIBC_2.2.5
sincos@GLIBC_2.2.5 sin@GLIBC_2.2.5 cos@GLIBC_2.2.5 trunc@GLIBC_2.2.5 nan@GLIBC_2.2.5
# the Gauss-Hermite rule: the first guesses of its roots (pow, at its
# oldest entry point as exp and log) and its Newton steps, which stop at a
# scaled ulp (ldexp)
pow@GLIBC_2.2.5 ldexp@GLIBC_2.2.5
# the priors' power of two, which shifts the row sums' skip threshold
frexp@GLIBC_2.2.5
# the measured rates: the largest |entry| of a given noise covariance
# (std::abs of a complex, cabs) and the search for s, kept within its range
# of ln s (fmin, fmax)
cabs@GLIBC_2.2.5 fmin@GLIBC_2.2.5 fmax@GLIBC_2.2.5
# the fast path's checks: the rounding mode, and the glibc whose exp the
# vector lanes reproduce
fegetround@GLIBC_2.2.5 gnu_get_libc_version@GLIBC_2.2.5
# the machine's physical memory, against which a call's arrays are counted
# before any is created
sysinfo@GLIBC_2.2.5
# libgcc_s's unwinder, for the C++ exceptions inside a plug-in
_Unwind_DeleteException@GCC_3.0 _Unwind_GetDataRelBase@GCC_3.0 _Unwind_GetIPInfo@GCC_4.2.0
_Unwind_GetLanguageSpecificData@GCC_3.0 _Unwind_GetRegionStart@GCC_3.0
_Unwind_GetTextRelBase@GCC_3.0 _Unwind_RaiseException@GCC_3.0 _Unwind_Resume@GCC_3.0
_Unwind_Resume_or_Rethrow@GCC_3.3 _Unwind_SetGR@GCC_3.0 _Unwind_SetIP@GCC_3.0
END
)
allowed=$(echo "$allowed" | grep -v '^#' | tr ' ' '\n' | grep . | sort -u)

table=$(dirname "$0")/../support/plugins.table
# The host functions taken at their v7.3 entry points: those of libmx's map.
large_array=$(sed -n 's/.*global:\(.*\)/\1/p' "$(dirname "$0")/../../host/mex/libmx.map" | tr -d ';' | tr ' ' '\n' | grep . | sort)
[ -n "$large_array" ] || fail "no v7.3 entry points in host/mex/libmx.map"
large_array_pattern="^\($(echo $large_array | sed 's/ /\\|/g')\)\$"
plugins=$(grep -v -e '^#' -e '^[[:space:]]*$' "$table" | awk '{print $1}')
[ -n "$plugins" ] || fail "no plug-ins in $table"
for plugin in $plugins; do
    read -r _ libm host_expected < <(awk -v p="$plugin" '$1 == p' "$table")
    file=$build/$plugin.mexa64
    [ -f "$file" ] || { fail "$file missing"; continue; }

    exports=$(defined "$file")
    [ "$exports" = "mexFunction@@MEX" ] || fail "$plugin exports: $(echo $exports)"

    imports=$(imported "$file")
    # Exactly the host functions the entry point and the kernel call: none
    # missing, none unexpected.
    host_expected=$(echo $host_expected | tr ' ' '\n' | sed "s/$large_array_pattern/&@v7.3/" | sort | tr '\n' ' ')
    host=$(echo "$imports" | grep -e '^mx' -e '^mex' | sort | tr '\n' ' ')
    [ "$host" = "$host_expected" ] || fail "$plugin imports from the host: $host; expected: $host_expected"
    # No import does what a plug-in must not do, whatever library it is from.
    while IFS=: read -r category names; do
        for name in $(echo "$imports" | sed 's/@.*//' | grep -xE "${names# }"); do
            fail "$plugin imports $(echo "$imports" | grep -E "^$name(@|\$)" | head -n 1) ($category)"
        done
    done <<< "$denied"
    # Every other import is libmx's, libmex's, one of the glibc and libgcc_s
    # imports above, or an optional weak hook.
    stray=$(echo "$imports" | grep -v -e '^mx' -e '^mex' \
        -e '^_ITM_' -e '^__gmon_start__$' -e '^_ZGTt' -e '^__cxa_pure_virtual$' | grep -vxF "$allowed")
    for name in $stray; do fail "$plugin imports $name, which is not among the allowed imports"; done
    weak_ok=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" && $5 != "WEAK" && $8 ~ /^(_ITM_|__gmon|_ZGTt|__cxa_pure)/')
    [ -z "$weak_ok" ] || fail "$plugin needs a hook that must stay weak: $weak_ok"

    # The floor of the systems it loads on: glibc 2.17 and libgcc_s 4.8.0.
    while IFS= read -r line; do
        case "$line" in
            above*) fail "$plugin imports ${line#*: }${line%%:*}" ;;
            *) echo "$plugin: $line" ;;
        esac
    done <<< "$(version_floor "$imports")"
    # The kernels take exp and log at their oldest entry points.
    [ "$libm" = - ] && math="" || math=$(echo "$libm" | tr ',' ' ')
    for name in $math; do
        echo "$imports" | grep -qx "$name@GLIBC_2.2.5" ||
            fail "$plugin imports $name as $(echo "$imports" | grep "^$name@" || echo nothing), not $name@GLIBC_2.2.5"
    done
    # Every forwarder of host/mex/linux/glibc_floor.c reaches glibc.
    for name in $(self_bound_forwarders "$file" "$imports"); do
        [ "$name" = no-symbol-table ] && fail "$plugin has no symbol table: its glibc forwarders cannot be checked" ||
            fail "$plugin defines $name and imports no $name@GLIBC_2.2.5: its forwarder calls itself"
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
[ "$(echo "$versioned" | sort | tr '\n' ' ')" = "$(echo "$large_array" | sed 's/$/@@v7.3/' | tr '\n' ' ')" ] ||
    fail "libmx versions: $(echo $versioned)"

if [ "$failures" -eq 0 ]; then echo "plug-in interface: all checks passed"; fi
exit $((failures > 0))
