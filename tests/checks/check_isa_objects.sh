#!/usr/bin/env bash
# A file of simd/targets/ compiled with instruction-set flags beyond the
# x86-64 baseline (every one but generic and sse2) must define nothing but
# its engine sets (every global name starts with engines_<file>): an inline
# function or template instance emitted there as a weak symbol could be
# picked by the linker for code that runs on CPUs without those instructions.
# Usage: check_isa_objects.sh OBJECT...
set -u
failures=0
checked=0
for object in "$@"; do
    case "$object" in */simd/targets/*) ;; *) continue ;; esac
    target=$(basename "$object")
    target=${target%%.*}
    case "$target" in generic|sse2) continue ;; esac
    checked=$((checked + 1))
    weak=$(nm -C "$object" | awk '$2 ~ /^[WVvwu]$/')
    if [ -n "$weak" ]; then echo "FAIL: $object defines shared symbols:"; echo "$weak"; failures=$((failures + 1)); fi
    others=$(nm -C --defined-only --extern-only "$object" | awk '{print $3}' | grep -v "^engines_${target}")
    if [ -n "$others" ]; then echo "FAIL: $object defines other globals: $others"; failures=$((failures + 1)); fi
done
[ "$checked" -gt 0 ] || { echo "FAIL: no objects of ISA targets given"; exit 1; }
[ "$failures" -eq 0 ] && echo "ISA target objects: $checked checked, each defines only its engine sets"
exit $((failures > 0))
