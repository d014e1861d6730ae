// When a term of a running sum of exponentials cannot change the sum.
//
// Included only by the instruction-set files of the fast kernels: everything
// here has internal linkage, so no copy compiled for one instruction set is
// ever shared with code compiled for another.
#pragma once

#include "simd/lanes/always_inline.h"
#include "core/ln2.h"

#include <cstdint>
#include <cstring>

namespace {

// For a running sum s >= 0 (or NaN), a bound x0 such that s + exp(-x) == s
// for every x > x0, in round-to-nearest. The doubles above s in
// [2^e, 2^(e+1)) are spaced 2^(e-52), and 2^-1074 near zero (e = -1022 for
// zero and subnormal s). s + t rounds back to s when 0 <= t < 2^(e-53).
// exp(-x) < 2^(e-54) holds for x > (54 - e) ln 2; the margin of 1 covers the
// rounding of the platform's exp and of this bound. For s = 0 the bound is
// 746.8: exp(-x) is exactly 0 there. A NaN x is never above the bound, so NaN
// still reaches the sum. With b the biased exponent of s,
//   x0 = (skip_bias - max(b, 1)) ln 2 + skip_margin,  skip_bias = 54 + 1023,
// where skip_bias - max(b, 1) is an exact small integer, so the scalar and
// the lane forms below give the same bits.
constexpr double skip_bias = 1077.0;
constexpr double skip_margin = 1.0;

inline double skip_threshold(double s)
{
    std::uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    const int b = static_cast<int>((bits >> 52) & 0x7ff);
    return (skip_bias - static_cast<double>(b > 1 ? b : 1)) * ln_2 + skip_margin;
}

// skip_threshold of each lane's sum.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_skip_thresholds(typename V::reg s)
{
    const typename V::reg b = V::max(V::exponent_field(s), V::set1(1.0));
    return V::add(V::mul(V::sub(V::set1(skip_bias), b), V::set1(ln_2)), V::set1(skip_margin));
}

} // namespace
