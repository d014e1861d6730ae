/*
 * Tests which kernel paths this machine can run, and picks the fastest by asking that test, widest
 * registers first.
 */
#include "simd_path.h"

bool simd_path_available(simd_path path)
{
    if (path == simd_path::generic)
        return true;
#if SORVANE_X86_PATHS
    if (path == simd_path::sse2)
        return true;
    // Also checks that the OS saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    // Without the x86 paths sse2 and avx2 are both refused, so fastest_simd_path ends at generic.
    return false;
#endif
}

simd_path fastest_simd_path()
{
    if (simd_path_available(simd_path::avx2))
        return simd_path::avx2;
    return simd_path_available(simd_path::sse2) ? simd_path::sse2 : simd_path::generic;
}
