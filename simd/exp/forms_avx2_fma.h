// The forms of exp that the engines take from the AVX2+FMA exp lanes.
// Included only by files compiled for AVX2 and FMA, with internal linkage.
#pragma once

#include "simd/lanes/always_inline.h"
#include "simd/exp/avx2_fma.h"

namespace {
struct avx2_fma_exp {
    // exp of any x, for the self-check and tests.
    static SORVANE_ALWAYS_INLINE __m256d exp_any(__m256d x) { return exp_x4(x); }
    // The kernels take exp only of -d, d >= 0 or NaN.
    static SORVANE_ALWAYS_INLINE __m256d exp(__m256d x) { return exp_x4_nonpositive(x); }
    // exp(-d) for d in [0, 512] alone: the main path, where the platform's
    // exp gives the same bits (see exp_x4_nonpositive).
    static SORVANE_ALWAYS_INLINE __m256d exp_minus_in_range(__m256d d) { return exp_x4_main<true>(d); }
    // exp(x) for x in (-1024, 0] alone, the special case of x <= -512 in
    // lanes as well.
    static SORVANE_ALWAYS_INLINE __m256d exp_wide(__m256d x) { return exp_x4_wide(x); }
    // exp(x) for x in [-512, 0] alone.
    static SORVANE_ALWAYS_INLINE __m256d exp_in_range(__m256d x) { return exp_x4_main<>(x); }
};
} // namespace
