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
};
} // namespace
