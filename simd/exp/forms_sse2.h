// The forms of exp that the engines take from the SSE2 exp lanes. Included
// only by files compiled for SSE2, with internal linkage.
#pragma once

#include "simd/lanes/always_inline.h"
#include "simd/exp/sse2.h"
#include "simd/lanes/sse2.h"

namespace {
struct sse2_vector_exp {
    // exp of any x, for the self-check and tests.
    static SORVANE_ALWAYS_INLINE sse2_lanes::reg exp_any(sse2_lanes::reg x)
    {
        return {exp_x2_lanes(x.lo), exp_x2_lanes(x.hi)};
    }
    // The kernels take exp only of -d, d >= 0 or NaN.
    static SORVANE_ALWAYS_INLINE sse2_lanes::reg exp(sse2_lanes::reg x)
    {
        return {exp_x2_nonpositive(x.lo), exp_x2_nonpositive(x.hi)};
    }
    // exp(-d) for d in [0, 512] alone: the main path, where the platform's
    // exp gives the same bits (see exp_x2_nonpositive).
    static SORVANE_ALWAYS_INLINE sse2_lanes::reg exp_minus_in_range(sse2_lanes::reg d)
    {
        return {exp_x2_main<true>(d.lo), exp_x2_main<true>(d.hi)};
    }
    // exp(x) for x in (-1024, 0] alone, the special case of x <= -512 in
    // lanes as well.
    static SORVANE_ALWAYS_INLINE sse2_lanes::reg exp_wide(sse2_lanes::reg x)
    {
        return {exp_x2_wide(x.lo), exp_x2_wide(x.hi)};
    }
    // exp(x) for x in [-512, 0] alone.
    static SORVANE_ALWAYS_INLINE sse2_lanes::reg exp_in_range(sse2_lanes::reg x)
    {
        return {exp_x2_main<>(x.lo), exp_x2_main<>(x.hi)};
    }
};
} // namespace
