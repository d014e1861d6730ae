#include "simd/dispatch/simd_path.h"

#include "simd/dispatch/engines.h"
#include "simd/exp/self_check.h"

namespace {

#if SORVANE_X86_PATHS
// Below this many exponentials a call keeps the scalar exp: the self-check
// (about 3 microseconds) would cost more than one percent of the call.
constexpr double self_check_repaid = 5e4;

bool cpu_has_avx2_fma()
{
    // __builtin_cpu_supports also checks that the OS saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool vector_exp_matches(simd_path path)
{
    return glibc_exp_algorithm() && exp_lanes_match_platform(engines_of(path).exp);
}
#endif

} // namespace

bool simd_path_available(simd_path path)
{
    switch (path) {
    case simd_path::automatic:   // not a path
        return false;
    case simd_path::generic:
        return true;
#if SORVANE_X86_PATHS
    case simd_path::sse2:
        return true;
    case simd_path::sse2_vexp:
        return vector_exp_matches(path);
    case simd_path::avx2_fma_vexp:
        return cpu_has_avx2_fma() && vector_exp_matches(path);
#else
    default:
        return false;
#endif
    }
    return false;
}

simd_path choose_simd_path(double exponentials)
{
#if SORVANE_X86_PATHS
    if (exponentials < self_check_repaid)
        return simd_path::sse2;
    if (simd_path_available(simd_path::avx2_fma_vexp))
        return simd_path::avx2_fma_vexp;
    if (simd_path_available(simd_path::sse2_vexp))
        return simd_path::sse2_vexp;
    return simd_path::sse2;
#else
    (void)exponentials;
    return simd_path::generic;
#endif
}
