// What multiplies a column's term in the engines' sums: 1 (the uniform
// kernels: the term is exp(a) itself) or the column's prior p_j (the rates:
// the term is p_j * exp(a), the product formed as the plain kernel forms
// it), and the skip thresholds that hold for such terms (the prior exponent
// c of engine/skip_threshold.h: 0 for the uniform kernels, the table's for
// the rates). A skipped lane's term is +0, and p_j * +0 = +0 leaves its sum
// as it is.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/engine/packed_table.h"
#include "simd/engine/skip_threshold.h"
#include "simd/lanes/always_inline.h"

namespace {

struct unit_weights {
    explicit unit_weights(const packed_table&) {}
};

struct prior_weights {
    const double* p;   // p_j of the table's columns
    double bias;       // skip_bias + c, an exact integer
    explicit prior_weights(const packed_table& S) : p(S.probs), bias(skip_bias + S.prior_exponent) {}
};

// Column j's terms t, weighted.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg weigh(const unit_weights&, typename V::reg t, int)
{
    return t;
}
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg weigh(const prior_weights& w, typename V::reg t, int j)
{
    return V::mul(V::set1(w.p[j]), t);
}

// The weights of a block's n columns from j0 in lanes, formed once a block
// (nothing for unit weights), and column jo's terms t weighted from them:
// the same product as weigh's.
template <class V>
SORVANE_ALWAYS_INLINE void fill_block_weights(const unit_weights&, int, int, typename V::reg*)
{
}
template <class V>
SORVANE_ALWAYS_INLINE void fill_block_weights(const prior_weights& w, int j0, int n, typename V::reg* lanes)
{
    for (int jo = 0; jo < n; ++jo)
        lanes[jo] = V::set1(w.p[j0 + jo]);
}
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg weigh_in_block(const unit_weights&, typename V::reg t, const typename V::reg*, int)
{
    return t;
}
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg weigh_in_block(const prior_weights&, typename V::reg t,
                                                     const typename V::reg* lanes, int jo)
{
    return V::mul(lanes[jo], t);
}

// The skip thresholds of the lanes' sums, and of one sum.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_skip_thresholds(const unit_weights&, typename V::reg s)
{
    return lane_skip_thresholds<V>(s);
}
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_skip_thresholds(const prior_weights& w, typename V::reg s)
{
    return lane_skip_thresholds<V>(s, V::set1(w.bias));
}
inline double skip_threshold(const unit_weights&, double s) { return skip_threshold(s); }
inline double skip_threshold(const prior_weights& w, double s) { return skip_threshold(s, w.bias); }

// f(weights) with the weights of the table: its priors where it has them.
template <class F>
SORVANE_ALWAYS_INLINE auto with_term_weights(const packed_table& S, const F& f)
{
    return S.probs != nullptr ? f(prior_weights(S)) : f(unit_weights(S));
}

} // namespace
