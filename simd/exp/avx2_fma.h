// exp in four AVX2 lanes with FMA: the bits of glibc's __exp_fma, the variant
// glibc 2.28 and newer picks on CPUs with FMA and AVX2. Included only by the
// file compiled with -mavx2 -mfma; internal linkage keeps it there. The fused
// operations are those of that variant, in its order; -ffp-contract=off
// keeps the compiler from fusing anything else.
#pragma once

#include "simd/lanes/always_inline.h"
#include "simd/exp/constants.h"
#include "simd/exp/table.h"

#include <cmath>
#include <immintrin.h>

namespace {

// The lanes outside the main path, as a 4-bit mask. The top 12 bits of |x|
// lie in [main_low, main_low + main_span) exactly when 2^-54 <= |x| < 512;
// both comparisons are false for NaN.
inline int exp_x4_special_lanes(__m256d x)
{
    const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    const __m256d in = _mm256_and_pd(_mm256_cmp_pd(ax, _mm256_set1_pd(0x1p-54), _CMP_GE_OQ),
                                     _mm256_cmp_pd(ax, _mm256_set1_pd(exp_algorithm::main_path_bound), _CMP_LT_OQ));
    return _mm256_movemask_pd(in) ^ 0xf;
}

// The algorithm's tmp and scale bits sbits of the lanes (exp(x) = scale +
// scale tmp on the main path). With Minus, those of -x, as of the exact
// negation -x: fma(-x, c, s) = -(x c) + s and fma(k, c, -x) = k c - x are
// the same fused operations on a non-NaN x.
template <bool Minus = false>
SORVANE_ALWAYS_INLINE void exp_x4_parts(__m256d x, __m256d& tmp, __m256i& sbits)
{
    using namespace exp_algorithm;
    __m256d kd = Minus ? _mm256_fnmadd_pd(x, _mm256_set1_pd(inv_ln2_n), _mm256_set1_pd(shift))
                       : _mm256_fmadd_pd(x, _mm256_set1_pd(inv_ln2_n), _mm256_set1_pd(shift));
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, _mm256_set1_pd(shift));
    __m256d r = Minus ? _mm256_fmsub_pd(kd, _mm256_set1_pd(neg_ln2_hi_n), x)
                      : _mm256_fmadd_pd(kd, _mm256_set1_pd(neg_ln2_hi_n), x);
    r = _mm256_fmadd_pd(kd, _mm256_set1_pd(neg_ln2_lo_n), r);
    // The (tail, scale) pairs of the four lanes, by four 128-bit loads at
    // idx = 2 (ki mod 128), formed in lanes so that each address is one
    // scaled index.
    alignas(32) long long k[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(k),
                        _mm256_and_si256(_mm256_add_epi64(ki, ki), _mm256_set1_epi64x(254)));
    const auto pair = [](long long idx) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(exp_table + idx));
    };
    const __m256d a = _mm256_castsi256_pd(_mm256_set_m128i(pair(k[2]), pair(k[0])));   // t0 s0 | t2 s2
    const __m256d b = _mm256_castsi256_pd(_mm256_set_m128i(pair(k[3]), pair(k[1])));   // t1 s1 | t3 s3
    const __m256d tail = _mm256_unpacklo_pd(a, b);
    sbits = _mm256_add_epi64(_mm256_castpd_si256(_mm256_unpackhi_pd(a, b)), _mm256_slli_epi64(ki, 45));
    __m256d t = _mm256_add_pd(r, tail);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d p23 = _mm256_fmadd_pd(r, _mm256_set1_pd(c3), _mm256_set1_pd(c2));
    const __m256d p45 = _mm256_fmadd_pd(r, _mm256_set1_pd(c5), _mm256_set1_pd(c4));
    t = _mm256_fmadd_pd(p23, r2, t);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    tmp = _mm256_fmadd_pd(r4, p45, t);
}

// exp of the main-path lanes; the others hold garbage. With Minus, exp(-x)
// of x.
template <bool Minus = false>
SORVANE_ALWAYS_INLINE __m256d exp_x4_main(__m256d x)
{
    __m256d tmp;
    __m256i sbits;
    exp_x4_parts<Minus>(x, tmp, sbits);
    const __m256d scale = _mm256_castsi256_pd(sbits);
    return _mm256_fmadd_pd(scale, tmp, scale);
}

// The platform's exp in the lanes that `special` (bit k for lane k) names.
inline __m256d exp_x4_fix(__m256d x, __m256d y, int special)
{
    alignas(32) double xs[4], ys[4];
    _mm256_storeu_pd(xs, x);
    _mm256_storeu_pd(ys, y);
    for (int k = 0; k < 4; ++k)
        if (special & (1 << k))
            ys[k] = std::exp(xs[k]);
    return _mm256_loadu_pd(ys);
}

// exp of four lanes: the main path, and the platform's exp for the others.
inline __m256d exp_x4(__m256d x)
{
    const __m256d y = exp_x4_main<>(x);
    const int special = exp_x4_special_lanes(x);
    return special != 0 ? exp_x4_fix(x, y, special) : y;
}

// exp of four lanes of the kernels' arguments, -d with d >= 0 (or NaN).
// Below 2^-54 in magnitude the platform returns 1 + x, which rounds to 1;
// the main path gives 1 there as well (kd = shift, so k = 0 and scale = 1,
// r = x, and the polynomial's terms in r^2 and r^4 lie below half an ulp
// of r, so the result is 1 + x rounded). So for x <= 0 only x <= -512 and
// NaN leave the main path: one comparison, false for NaN.
SORVANE_ALWAYS_INLINE __m256d exp_x4_nonpositive(__m256d x)
{
    const __m256d y = exp_x4_main<>(x);
    const __m256d bound = _mm256_set1_pd(-exp_algorithm::main_path_bound);
    const int special = _mm256_movemask_pd(_mm256_cmp_pd(x, bound, _CMP_NGT_UQ));
    return special != 0 ? exp_x4_fix(x, y, special) : y;
}

// exp of four lanes of x in (-1024, 0] alone: the main path, and for
// x <= -512 the algorithm's special case of a negative exponent,
// which keeps the result from rounding twice in the subnormal range: with
// scale' = 2^1022 scale (the exponent field raised by 1022), and no
// operation fused (as the platform's FMA variant takes it there),
//   y = scale' tmp + scale', and where y < 1
//   lo = (scale' - y) + scale' tmp,  hi = 1 + y,
//   lo = ((1 - hi) + y) + lo,        y = (hi + lo) - 1
// (y onto the multiples of 2^-52, never -0 in round-to-nearest), then
// 2^-1022 y, exact or the one rounding into the subnormal range.
SORVANE_ALWAYS_INLINE __m256d exp_x4_wide(__m256d x)
{
    __m256d tmp;
    __m256i sbits;
    exp_x4_parts<>(x, tmp, sbits);
    const __m256d scale = _mm256_castsi256_pd(sbits);
    const __m256d y = _mm256_fmadd_pd(scale, tmp, scale);
    const __m256d below = _mm256_cmp_pd(x, _mm256_set1_pd(-exp_algorithm::main_path_bound), _CMP_NGT_UQ);
    if (_mm256_movemask_pd(below) == 0)
        return y;
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(sbits, _mm256_set1_epi64x(1022ll << 52)));
    const __m256d ys = _mm256_add_pd(_mm256_mul_pd(s, tmp), s);
    const __m256d small = _mm256_and_pd(below, _mm256_cmp_pd(ys, one, _CMP_LT_OQ));
    if (_mm256_movemask_pd(small) == 0)
        return _mm256_blendv_pd(y, _mm256_mul_pd(_mm256_set1_pd(0x1p-1022), ys), below);
    const __m256d lo0 = _mm256_add_pd(_mm256_sub_pd(s, ys), _mm256_mul_pd(s, tmp));
    const __m256d hi = _mm256_add_pd(one, ys);
    const __m256d lo = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(one, hi), ys), lo0);
    const __m256d rounded = _mm256_sub_pd(_mm256_add_pd(hi, lo), one);
    const __m256d z = _mm256_blendv_pd(ys, rounded, small);
    const __m256d special = _mm256_mul_pd(_mm256_set1_pd(0x1p-1022), z);
    return _mm256_blendv_pd(y, special, below);
}

} // namespace
