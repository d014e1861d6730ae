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
//
// With priors a term is p_j exp(-x), and every p_j of the call is at most
// 2^c for the prior exponent c = ceil(log2 max_j p_j), an integer (c <= 1
// for priors that sum to 1 within 1e-9; c >= -31, as max_j p_j >= 1/L).
// The bound shifted by c,
//   x0_c = (skip_bias + c - max(b, 1)) ln 2 + skip_margin,
// holds for those terms: skip_bias + c - max(b, 1) = 54 + c - e is again an
// exact small integer, so x0_c is the bound above for the integer e - c in
// place of e, and for x > x0_c the platform's exp gives y = fl(exp(-x)) with
// y <= 2^(e-c-54) (or 0) by the same margin. Then p_j y <= 2^c y <= 2^(e-54)
// (2^c y is y scaled by a power of two), and rounding is monotonic, so the
// term t = fl(p_j y) <= 2^(e-54) where that is a double, and t = 0 where it
// is not (then 2^(e-54) <= 2^-1075, and a value of at most half the
// smallest subnormal rounds to 0): s + t == s as before. With p uniform, 1/L = 2^c
// and the sums are those of p = 1 divided by L, so b falls by exactly -c
// with the shift: the prior kernel skips what the uniform one skips. The
// uniform kernels are c = 0 (every term's factor is 1).
constexpr double skip_bias = 1077.0;
constexpr double skip_margin = 1.0;

// x0 for s with skip_bias + c in `bias`.
inline double skip_threshold(double s, double bias)
{
    std::uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    const int b = static_cast<int>((bits >> 52) & 0x7ff);
    return (bias - static_cast<double>(b > 1 ? b : 1)) * ln_2 + skip_margin;
}
inline double skip_threshold(double s) { return skip_threshold(s, skip_bias); }

// skip_threshold of each lane's sum, with skip_bias + c in `bias`.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_skip_thresholds(typename V::reg s, typename V::reg bias)
{
    const typename V::reg b = V::max(V::exponent_field(s), V::set1(1.0));
    return V::add(V::mul(V::sub(bias, b), V::set1(ln_2)), V::set1(skip_margin));
}
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_skip_thresholds(typename V::reg s)
{
    return lane_skip_thresholds<V>(s, V::set1(skip_bias));
}

} // namespace
