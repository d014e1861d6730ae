#!/usr/bin/env bash
# The AVX2+FMA file of the fast kernels must define nothing but its entries
# (every global name ends in _avx2_fma): an inline function or template
# instance emitted there as a weak symbol could be picked by the linker for
# code that runs on CPUs without AVX2 or FMA.
# Usage: check_isa_objects.sh OBJECT...
set -u
failures=0
checked=0
for object in "$@"; do
    case "$object" in *avx2*) ;; *) continue ;; esac
    checked=$((checked + 1))
    weak=$(nm -C "$object" | awk '$2 ~ /^[WVvwu]$/')
    if [ -n "$weak" ]; then echo "FAIL: $object defines shared symbols:"; echo "$weak"; failures=$((failures + 1)); fi
    others=$(nm -C --defined-only --extern-only "$object" | awk '{print $3}' | sed 's/(.*//' | grep -v '_avx2_fma$')
    if [ -n "$others" ]; then echo "FAIL: $object defines other globals: $others"; failures=$((failures + 1)); fi
done
[ "$checked" -gt 0 ] || { echo "FAIL: no AVX2 objects given"; exit 1; }
[ "$failures" -eq 0 ] && echo "AVX2 objects: $checked checked, each defines only its entries"
exit $((failures > 0))
