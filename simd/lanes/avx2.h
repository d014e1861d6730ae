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
    static reg max(reg a, reg b) { return _mm256_max_pd(a, b); }
    // The biased exponent field of each lane, as a double (exact: it lies
    // below 2^11, so 2^52 + e is a double whose low bits are e).
    static reg exponent_field(reg s)
    {
        const __m256i e = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(s), 52), _mm256_set1_epi64x(0x7ff));
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(e, _mm256_castpd_si256(_mm256_set1_pd(0x1p52)))),
                             _mm256_set1_pd(0x1p52));
    }
    // b in the lanes that m sets, a in the others.
    static reg blend(reg a, reg b, reg m) { return _mm256_blendv_pd(a, b, m); }
    // The 4 x 4 matrix with rows a, b, c, d replaced by its transpose.
    static void transpose(reg& a, reg& b, reg& c, reg& d)
    {
        const reg t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
        const reg t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
        a = _mm256_permute2f128_pd(t0, t2, 0x20);
        b = _mm256_permute2f128_pd(t1, t3, 0x20);
        c = _mm256_permute2f128_pd(t0, t2, 0x31);
        d = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
};
} // namespace
