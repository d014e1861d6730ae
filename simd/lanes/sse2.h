// The SSE2 lanes of the fast kernels: four lanes held in two registers of
// two, so that the kernels work in the same blocks of four as on AVX2 and
// every lane still performs exactly the scalar sequence. Included only by
// files compiled for SSE2; internal linkage keeps these copies to those files.
#pragma once

#include <emmintrin.h>

namespace {
struct sse2_lanes {
    struct reg {
        __m128d lo, hi;
    };
    static constexpr int width = 4;
    static constexpr int all_lanes = 0xf;
    static reg zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
    static reg set1(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
    static reg load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void store(double* p, reg v)
    {
        _mm_storeu_pd(p, v.lo);
        _mm_storeu_pd(p + 2, v.hi);
    }
    static reg add(reg a, reg b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static reg sub(reg a, reg b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
    static reg mul(reg a, reg b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
    // -a, by the sign bit alone, as the scalar negation.
    static reg neg(reg a) { return {_mm_xor_pd(a.lo, _mm_set1_pd(-0.0)), _mm_xor_pd(a.hi, _mm_set1_pd(-0.0))}; }
    // Lanes where a > b (all bits set); false for NaN.
    static reg above(reg a, reg b) { return {_mm_cmpgt_pd(a.lo, b.lo), _mm_cmpgt_pd(a.hi, b.hi)}; }
    static int mask(reg m) { return _mm_movemask_pd(m.lo) | (_mm_movemask_pd(m.hi) << 2); }
    static reg max(reg a, reg b) { return {_mm_max_pd(a.lo, b.lo), _mm_max_pd(a.hi, b.hi)}; }
    // The biased exponent field of each lane, as a double (exact: it lies
    // below 2^11, so 2^52 + e is a double whose low bits are e).
    static __m128d exponent_field(__m128d s)
    {
        const __m128i e = _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(s), 52), _mm_set1_epi64x(0x7ff));
        return _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(e, _mm_castpd_si128(_mm_set1_pd(0x1p52)))), _mm_set1_pd(0x1p52));
    }
    static reg exponent_field(reg s) { return {exponent_field(s.lo), exponent_field(s.hi)}; }
    // b in the lanes that m sets, a in the others.
    static reg blend(reg a, reg b, reg m)
    {
        return {_mm_or_pd(_mm_and_pd(m.lo, b.lo), _mm_andnot_pd(m.lo, a.lo)),
                _mm_or_pd(_mm_and_pd(m.hi, b.hi), _mm_andnot_pd(m.hi, a.hi))};
    }
    // The 4 x 4 matrix with rows a, b, c, d replaced by its transpose.
    static void transpose(reg& a, reg& b, reg& c, reg& d)
    {
        const reg ta = {_mm_unpacklo_pd(a.lo, b.lo), _mm_unpacklo_pd(c.lo, d.lo)};
        const reg tb = {_mm_unpackhi_pd(a.lo, b.lo), _mm_unpackhi_pd(c.lo, d.lo)};
        const reg tc = {_mm_unpacklo_pd(a.hi, b.hi), _mm_unpacklo_pd(c.hi, d.hi)};
        const reg td = {_mm_unpackhi_pd(a.hi, b.hi), _mm_unpackhi_pd(c.hi, d.hi)};
        a = ta;
        b = tb;
        c = tc;
        d = td;
    }
};
} // namespace
