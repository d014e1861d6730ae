#include "simd_path.h"

bool simd_path_available(simd_path path)
{
    if (path == simd_path::sse2)
        return true;
#if defined(__x86_64__) || defined(_M_X64)
    // Also checks that the OS saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

simd_path fastest_simd_path()
{
    return simd_path_available(simd_path::avx2) ? simd_path::avx2 : simd_path::sse2;
}
