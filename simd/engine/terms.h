// The one step that takes a lane group's terms: lanes whose term cannot
// change their sum are skipped (their term is +0, which leaves a sum as it
// is), and the exponential is taken only where some lane needs it.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/engine/skip_threshold.h"
#include "simd/engine/term_weights.h"
#include "simd/lanes/always_inline.h"

namespace {

// t = exp_of(x) in the lanes that `skip` leaves in, +0 in the others; the
// skipped lanes take `stand_in` in place of x, an argument on the vector
// exp's main path, so that no lane computes on an infinity. False where
// every lane is skipped (t is then not set).
template <class V, class Exp>
SORVANE_ALWAYS_INLINE bool masked_terms(typename V::reg x, typename V::reg skip, double stand_in, const Exp& exp_of,
                                        typename V::reg& t)
{
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return false;
    if (skipped == 0)
        t = exp_of(x);
    else
        t = V::blend(exp_of(V::blend(x, V::set1(stand_in), skip)), V::zero(), skip);
    return true;
}

// The argument floors of the lanes' sums: minus their skip thresholds. A
// term exp(a) with a < floor cannot change its sum.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_arg_floors(typename V::reg s)
{
    return V::neg(lane_skip_thresholds<V>(s));
}
inline double arg_floor(double s) { return -skip_threshold(s); }
// The same for the terms of weights `w`.
template <class V, class Wt>
SORVANE_ALWAYS_INLINE typename V::reg lane_arg_floors(const Wt& w, typename V::reg s)
{
    return V::neg(lane_skip_thresholds<V>(w, s));
}
template <class Wt>
inline double arg_floor(const Wt& w, double s)
{
    return -skip_threshold(w, s);
}

// The terms exp(a) of arguments a against the lanes' floors: taken where
// a >= floor or a is NaN (above is false for NaN), with exp(-1) standing in.
template <class V, class E>
SORVANE_ALWAYS_INLINE bool lane_terms(typename V::reg a, typename V::reg floor_lanes, typename V::reg& t)
{
    const auto exp_of = [](typename V::reg x) SORVANE_LAMBDA_INLINE { return E::exp(x); };
    return masked_terms<V>(a, V::above(floor_lanes, a), -1.0, exp_of, t);
}

// The terms exp(-d) of distances d against the lanes' ceilings -floor, where
// every ceiling lies below the exp's main-path bound and no d is NaN: a
// taken term has 0 <= d <= ceiling, on the main path (-d < floor exactly
// when d > -floor); exp(-1) stands in.
template <class V, class E>
SORVANE_ALWAYS_INLINE bool lane_terms_in_range(typename V::reg d, typename V::reg ceiling_lanes, typename V::reg& t)
{
    const auto exp_of = [](typename V::reg x) SORVANE_LAMBDA_INLINE { return E::exp_minus_in_range(x); };
    return masked_terms<V>(d, V::above(d, ceiling_lanes), 1.0, exp_of, t);
}

// s + exp(a) in the lanes whose term may change their sum; weighted, the
// term of column j is weigh(w, exp(a), j).
template <class V, class E>
SORVANE_ALWAYS_INLINE typename V::reg add_terms(typename V::reg s, typename V::reg a, typename V::reg floor_lanes)
{
    typename V::reg t;
    return lane_terms<V, E>(a, floor_lanes, t) ? V::add(s, t) : s;
}
template <class V, class E, class Wt>
SORVANE_ALWAYS_INLINE typename V::reg add_terms(const Wt& w, typename V::reg s, typename V::reg a,
                                                typename V::reg floor_lanes, int j)
{
    typename V::reg t;
    return lane_terms<V, E>(a, floor_lanes, t) ? V::add(s, weigh<V>(w, t, j)) : s;
}

} // namespace
