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
};
} // namespace
