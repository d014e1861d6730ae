// exp in two SSE2 lanes: the bits of glibc's __exp_sse2 (and __exp_avx, which
// computes the same), the variants glibc 2.28 and newer picks on CPUs without
// FMA and AVX2: the operations of the FMA variant, each fused one split into
// a rounded product and a sum. Included only by SSE2 files; internal linkage
// keeps it there.
#pragma once

#include "simd/lanes/always_inline.h"
#include "simd/exp/constants.h"
#include "simd/exp/table.h"

#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace {

inline bool exp_special(std::uint64_t bits)
{
    using namespace exp_algorithm;
    return ((bits >> 52) & 0x7ff) - main_low >= main_span;
}

// The algorithm's tmp and scale bits sbits of the lanes (exp(x) = scale +
// scale tmp on the main path). With Minus, those of -x, as of the exact
// negation -x: (-x) c = -(x c), -(x c) + s = s - x c and -x + p = p - x,
// on a non-NaN x.
template <bool Minus = false>
SORVANE_ALWAYS_INLINE void exp_x2_parts(__m128d x, __m128d& tmp, __m128i& sbits)
{
    using namespace exp_algorithm;
    __m128d kd = Minus ? _mm_sub_pd(_mm_set1_pd(shift), _mm_mul_pd(x, _mm_set1_pd(inv_ln2_n)))
                       : _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(inv_ln2_n)), _mm_set1_pd(shift));
    const __m128i ki = _mm_castpd_si128(kd);
    kd = _mm_sub_pd(kd, _mm_set1_pd(shift));
    __m128d r = Minus ? _mm_sub_pd(_mm_mul_pd(kd, _mm_set1_pd(neg_ln2_hi_n)), x)
                      : _mm_add_pd(x, _mm_mul_pd(kd, _mm_set1_pd(neg_ln2_hi_n)));
    r = _mm_add_pd(r, _mm_mul_pd(kd, _mm_set1_pd(neg_ln2_lo_n)));
    const std::uint64_t k0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(ki)) & 127;
    const std::uint64_t k1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ki, ki))) & 127;
    const __m128d a = _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(exp_table + 2 * k0)));
    const __m128d b = _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(exp_table + 2 * k1)));
    const __m128d tail = _mm_unpacklo_pd(a, b);
    sbits = _mm_add_epi64(_mm_castpd_si128(_mm_unpackhi_pd(a, b)), _mm_slli_epi64(ki, 45));
    __m128d t = _mm_add_pd(r, tail);
    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d p23 = _mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(c3)), _mm_set1_pd(c2));
    const __m128d p45 = _mm_add_pd(_mm_mul_pd(r, _mm_set1_pd(c5)), _mm_set1_pd(c4));
    t = _mm_add_pd(_mm_mul_pd(p23, r2), t);
    const __m128d r4 = _mm_mul_pd(r2, r2);
    tmp = _mm_add_pd(_mm_mul_pd(r4, p45), t);
}

// exp of the main-path lanes; the others hold garbage. With Minus, exp(-x)
// of x.
template <bool Minus = false>
SORVANE_ALWAYS_INLINE __m128d exp_x2_main(__m128d x)
{
    __m128d tmp;
    __m128i sbits;
    exp_x2_parts<Minus>(x, tmp, sbits);
    const __m128d scale = _mm_castsi128_pd(sbits);
    return _mm_add_pd(_mm_mul_pd(scale, tmp), scale);
}

// The platform's exp in the lanes that `special` (bit k for lane k) names.
inline __m128d exp_x2_fix(__m128d x, __m128d y, int special)
{
    alignas(16) double xs[2], ys[2];
    _mm_store_pd(xs, x);
    _mm_store_pd(ys, y);
    for (int k = 0; k < 2; ++k)
        if (special & (1 << k))
            ys[k] = std::exp(xs[k]);
    return _mm_load_pd(ys);
}

// exp of two lanes: the main path, and the platform's exp for the others.
inline __m128d exp_x2_lanes(__m128d x)
{
    const __m128d y = exp_x2_main<>(x);
    const std::uint64_t x0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(x)));
    const std::uint64_t x1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(_mm_castpd_si128(x), _mm_castpd_si128(x))));
    const int special = (exp_special(x0) ? 1 : 0) | (exp_special(x1) ? 2 : 0);
    return special != 0 ? exp_x2_fix(x, y, special) : y;
}

// exp of two lanes of the kernels' arguments, x <= 0 or NaN: as in the
// AVX2 lanes, only x <= -512 and NaN leave the main path there.
SORVANE_ALWAYS_INLINE __m128d exp_x2_nonpositive(__m128d x)
{
    const __m128d y = exp_x2_main<>(x);
    const int special = _mm_movemask_pd(_mm_cmpngt_pd(x, _mm_set1_pd(-exp_algorithm::main_path_bound)));
    return special != 0 ? exp_x2_fix(x, y, special) : y;
}

// exp of two lanes of x in (-1024, 0] alone: the main path, and for x <=
// -512 the algorithm's special case of a negative exponent, as in the AVX2
// lanes (exp_x4_wide).
SORVANE_ALWAYS_INLINE __m128d exp_x2_wide(__m128d x)
{
    __m128d tmp;
    __m128i sbits;
    exp_x2_parts<>(x, tmp, sbits);
    const __m128d scale = _mm_castsi128_pd(sbits);
    const __m128d y = _mm_add_pd(_mm_mul_pd(scale, tmp), scale);
    const __m128d below = _mm_cmpngt_pd(x, _mm_set1_pd(-exp_algorithm::main_path_bound));
    if (_mm_movemask_pd(below) == 0)
        return y;
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d s = _mm_castsi128_pd(_mm_add_epi64(sbits, _mm_set1_epi64x(1022ll << 52)));
    const __m128d ys = _mm_add_pd(_mm_mul_pd(s, tmp), s);
    const __m128d small = _mm_and_pd(below, _mm_cmplt_pd(ys, one));
    if (_mm_movemask_pd(small) == 0) {
        const __m128d scaled = _mm_mul_pd(_mm_set1_pd(0x1p-1022), ys);
        return _mm_or_pd(_mm_and_pd(below, scaled), _mm_andnot_pd(below, y));
    }
    const __m128d lo0 = _mm_add_pd(_mm_sub_pd(s, ys), _mm_mul_pd(s, tmp));
    const __m128d hi = _mm_add_pd(one, ys);
    const __m128d lo = _mm_add_pd(_mm_add_pd(_mm_sub_pd(one, hi), ys), lo0);
    const __m128d rounded = _mm_sub_pd(_mm_add_pd(hi, lo), one);
    const __m128d z = _mm_or_pd(_mm_and_pd(small, rounded), _mm_andnot_pd(small, ys));
    const __m128d special = _mm_mul_pd(_mm_set1_pd(0x1p-1022), z);
    return _mm_or_pd(_mm_and_pd(below, special), _mm_andnot_pd(below, y));
}

} // namespace
