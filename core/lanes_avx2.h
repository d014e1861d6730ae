// The AVX2 lanes of the fast kernels. Included only by files compiled for
// AVX2; internal linkage keeps these copies to those files.
#pragma once

#include <immintrin.h>

namespace {
struct avx2_lanes {
    using reg = __m256d;
    static constexpr int width = 4;
    static constexpr int all_lanes = 0xf;
    static reg zero() { return _mm256_setzero_pd(); }
    static reg set1(double x) { return _mm256_set1_pd(x); }
    static reg load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, reg v) { _mm256_storeu_pd(p, v); }
    static reg add(reg a, reg b) { return _mm256_add_pd(a, b); }
    static reg sub(reg a, reg b) { return _mm256_sub_pd(a, b); }
    static reg mul(reg a, reg b) { return _mm256_mul_pd(a, b); }
    // Lanes where a > b; false for NaN.
    static int above_mask(reg a, reg b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)); }
    // skip_threshold of every lane: (1077 - max(b, 1)) ln 2 + 1 with b the
    // biased exponent of s; the exponent is turned into a double exactly by
    // placing it in the significand of 2^52.
    static reg skip_threshold(reg s)
    {
        const __m256i b = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(s), 52), _mm256_set1_epi64x(0x7ff));
        const reg exponent = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(b, _mm256_set1_epi64x(0x4330000000000000))),
                                           _mm256_set1_pd(4503599627370496.0));
        const reg e = _mm256_max_pd(exponent, _mm256_set1_pd(1.0));
        return _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1077.0), e), _mm256_set1_pd(0.6931471805599453)),
                             _mm256_set1_pd(1.0));
    }
};
} // namespace
