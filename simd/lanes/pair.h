// Eight lanes as two groups of four of any lane type V, and an exp of V's
// forms on them: each half performs exactly V's operations, so every lane
// still performs the scalar sequence. Included by the instruction-set files,
// with internal linkage.
#pragma once

#include "simd/lanes/always_inline.h"

namespace {
template <class V>
struct pair_lanes {
    struct reg {
        typename V::reg lo, hi;
    };
    static constexpr int width = 2 * V::width;
    static constexpr int all_lanes = (V::all_lanes << V::width) | V::all_lanes;
    static SORVANE_ALWAYS_INLINE reg zero() { return {V::zero(), V::zero()}; }
    static SORVANE_ALWAYS_INLINE reg set1(double x) { return {V::set1(x), V::set1(x)}; }
    static SORVANE_ALWAYS_INLINE reg load(const double* p) { return {V::load(p), V::load(p + V::width)}; }
    static SORVANE_ALWAYS_INLINE void store(double* p, reg a)
    {
        V::store(p, a.lo);
        V::store(p + V::width, a.hi);
    }
    static SORVANE_ALWAYS_INLINE reg add(reg a, reg b) { return {V::add(a.lo, b.lo), V::add(a.hi, b.hi)}; }
    static SORVANE_ALWAYS_INLINE reg sub(reg a, reg b) { return {V::sub(a.lo, b.lo), V::sub(a.hi, b.hi)}; }
    static SORVANE_ALWAYS_INLINE reg mul(reg a, reg b) { return {V::mul(a.lo, b.lo), V::mul(a.hi, b.hi)}; }
    static SORVANE_ALWAYS_INLINE reg neg(reg a) { return {V::neg(a.lo), V::neg(a.hi)}; }
    static SORVANE_ALWAYS_INLINE reg above(reg a, reg b) { return {V::above(a.lo, b.lo), V::above(a.hi, b.hi)}; }
    static SORVANE_ALWAYS_INLINE int mask(reg m) { return V::mask(m.lo) | (V::mask(m.hi) << V::width); }
    static SORVANE_ALWAYS_INLINE reg max(reg a, reg b) { return {V::max(a.lo, b.lo), V::max(a.hi, b.hi)}; }
    static SORVANE_ALWAYS_INLINE reg exponent_field(reg s) { return {V::exponent_field(s.lo), V::exponent_field(s.hi)}; }
    static SORVANE_ALWAYS_INLINE reg blend(reg a, reg b, reg m) { return {V::blend(a.lo, b.lo, m.lo), V::blend(a.hi, b.hi, m.hi)}; }
};

template <class V, class E>
struct pair_exp {
    using reg = typename pair_lanes<V>::reg;
    static SORVANE_ALWAYS_INLINE reg exp(reg x) { return {E::exp(x.lo), E::exp(x.hi)}; }
};
} // namespace
