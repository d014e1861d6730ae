#include "simd/dispatch/simd_path.h"

#include "simd/exp/check_inputs.h"
#include "simd/engine/rounding_mode.h"
#include "simd/dispatch/row_sums.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace {

#if SORVANE_X86_PATHS
// Below this many exponentials a call keeps the scalar exp: the self-check
// (about 3 microseconds) would cost more than one percent of the call.
constexpr double self_check_repaid = 5e4;

// glibc 2.28 and newer compute exp by the algorithm the exp lanes follow.
bool glibc_exp_algorithm()
{
#if defined(__GLIBC__)
    const char* version = gnu_get_libc_version();
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    if (end == nullptr || *end != '.')
        return false;
    const long minor = std::strtol(end + 1, nullptr, 10);
    return major > 2 || (major == 2 && minor >= 28);
#else
    return false;
#endif
}

// The lanes' results on the self-check's arguments against the platform's.
bool matches_platform(void (*lanes)(const double*, double*, int))
{
    if (!rounds_to_nearest())
        return false;
    alignas(32) double x[exp_check_count];
    alignas(32) double got[exp_check_count];
    std::memcpy(x, exp_check_inputs, sizeof x);
    lanes(x, got, exp_check_count);
    bool same = true;
    // The platform's exp through a pointer the compiler cannot see through,
    // so that nothing of it is folded or inlined here.
    double (*volatile platform_exp)(double) = std::exp;
    double (*const f)(double) = platform_exp;
    for (int k = 0; k < exp_check_count && same; ++k) {
        const double want = f(x[k]);
        same = std::memcmp(&want, &got[k], sizeof want) == 0;
    }
    return same;
}

bool cpu_has_avx2_fma()
{
    // __builtin_cpu_supports also checks that the OS saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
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
    case simd_path::sse2_exp:
        return glibc_exp_algorithm() && matches_platform(exp_lanes_sse2);
    case simd_path::avx2_exp:
        return glibc_exp_algorithm() && cpu_has_avx2_fma() && matches_platform(exp_lanes_avx2_fma);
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
    if (simd_path_available(simd_path::avx2_exp))
        return simd_path::avx2_exp;
    if (simd_path_available(simd_path::sse2_exp))
        return simd_path::sse2_exp;
    return simd_path::sse2;
#else
    (void)exponentials;
    return simd_path::generic;
#endif
}

row_sum_entries row_sums_of(simd_path path)
{
#if SORVANE_X86_PATHS
    if (path == simd_path::avx2_exp)
        return {mc_row_sums_avx2_fma, bound_row_sums_avx2_fma, gmi_row_sums_avx2_fma};
    if (path == simd_path::sse2_exp)
        return {mc_row_sums_sse2_exp, bound_row_sums_sse2_exp, gmi_row_sums_sse2_exp};
    if (path == simd_path::sse2)
        return {mc_row_sums_sse2, bound_row_sums_sse2, gmi_row_sums_sse2};
#else
    (void)path;   // only the portable path exists off x86-64
#endif
    return {mc_row_sums_generic, bound_row_sums_generic, gmi_row_sums_generic};
}
