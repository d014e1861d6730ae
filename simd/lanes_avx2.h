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
    // -a, by the sign bit alone, as the scalar negation.
    static reg neg(reg a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    // Lanes where a > b (all bits set); false for NaN.
    static reg above(reg a, reg b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static int mask(reg m) { return _mm256_movemask_pd(m); }
    static reg bit_and(reg a, reg b) { return _mm256_and_pd(a, b); }
    // b in the lanes that m sets, a in the others.
    static reg blend(reg a, reg b, reg m) { return _mm256_blendv_pd(a, b, m); }
};
} // namespace
