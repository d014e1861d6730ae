#include "simd/exp/self_check.h"

#include "simd/engine/rounding_mode.h"
#include "simd/exp/check_inputs.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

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

bool exp_lanes_match_platform(void (*lanes)(const double* x, double* y, int n))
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

bool exp_wide_lanes_match_platform(void (*lanes)(const double* x, double* y, int n))
{
    if (!rounds_to_nearest())
        return false;
    // Where a fused y = scale tmp + scale, a fused lo, or no rounding of y,
    // changes the result (found against glibc 2.36's variants), and the
    // edges: the main path's end, the normal range's, the last subnormal.
    const double marked[] = {-598.24408350112992, -568.10396534129791, -515.92651024459042, -711.51866322466958,
                             -708.94539590787417, -708.49519028949635, -512.0, -708.39641853226408,
                             -708.39641853226414, -745.13321910194110, -745.13321910194122, -1023.9999999999999,
                             -744.44007192138122, -720.0, -740.5, -746.0};
    constexpr int marked_count = sizeof marked / sizeof marked[0];
    constexpr int count = 256 + marked_count;
    static_assert(count % 4 == 0, "whole groups of lanes");
    alignas(32) double x[count];
    alignas(32) double got[count];
    // 512 + 512 u_k, u_k in [0, 1) of 53 bits by Weyl's sequence.
    for (int k = 0; k < 256; ++k) {
        const std::uint64_t u = (static_cast<std::uint64_t>(k) * 0x9e3779b97f4a7c15ull) >> 11;
        x[k] = -(512.0 + 512.0 * (static_cast<double>(u) * 0x1p-53));
    }
    for (int k = 0; k < marked_count; ++k)
        x[256 + k] = marked[k];
    lanes(x, got, count);
    double (*volatile platform_exp)(double) = std::exp;
    double (*const f)(double) = platform_exp;
    for (int k = 0; k < count; ++k) {
        const double want = f(x[k]);
        if (std::memcmp(&want, &got[k], sizeof want) != 0)
            return false;
    }
    return true;
}

double underflow_distance()
{
    if (!glibc_exp_algorithm())
        return HUGE_VAL;
    // The platform's exp through a pointer the compiler cannot see through,
    // so that nothing is folded at compile time.
    double (*volatile platform_exp)(double) = std::exp;
    double (*const f)(double) = platform_exp;
    const double checked[] = {underflow_distance_bound, 746.5, 800.0, 1000.0, 1023.9999999999999, 1024.0};
    const double zero = 0.0;
    for (const double d : checked) {
        const double y = f(-d);
        if (std::memcmp(&y, &zero, sizeof y) != 0)
            return HUGE_VAL;
    }
    return underflow_distance_bound;
}
