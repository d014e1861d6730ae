// The SSE2 lanes of the fast kernels. Included only by files compiled for
// SSE2; internal linkage keeps these copies to those files.
#pragma once

#include <emmintrin.h>

namespace {
struct sse2_lanes {
    using reg = __m128d;
    static constexpr int width = 2;
    static constexpr int all_lanes = 0x3;
    static reg zero() { return _mm_setzero_pd(); }
    static reg set1(double x) { return _mm_set1_pd(x); }
    static reg load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, reg v) { _mm_storeu_pd(p, v); }
    static reg add(reg a, reg b) { return _mm_add_pd(a, b); }
    static reg sub(reg a, reg b) { return _mm_sub_pd(a, b); }
    static reg mul(reg a, reg b) { return _mm_mul_pd(a, b); }
    // Lanes where a > b; false for NaN.
    static int above_mask(reg a, reg b) { return _mm_movemask_pd(_mm_cmpgt_pd(a, b)); }
    // skip_threshold of every lane: (1077 - max(b, 1)) ln 2 + 1 with b the
    // biased exponent of s; the exponent is turned into a double exactly by
    // placing it in the significand of 2^52.
    static reg skip_threshold(reg s)
    {
        const __m128i b = _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(s), 52), _mm_set1_epi64x(0x7ff));
        const reg exponent = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(b, _mm_set1_epi64x(0x4330000000000000))),
                                        _mm_set1_pd(4503599627370496.0));
        const reg e = _mm_max_pd(exponent, _mm_set1_pd(1.0));
        return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1077.0), e), _mm_set1_pd(0.6931471805599453)),
                          _mm_set1_pd(1.0));
    }
};
} // namespace
