// The engine_set of lanes V and exp E: every entry of engines.h for one
// instruction set. Included by the files of simd/targets/ alone; everything
// here has internal linkage, so that nothing compiled for one instruction
// set is shared with code compiled for another.
#pragma once

#include "simd/dispatch/engines.h"

#include "simd/culling/cull_walk.h"
#include "simd/culling/sample_walks.h"
#include "simd/rowsums/bit_metric.h"
#include "simd/rowsums/bound.h"
#include "simd/rowsums/moments.h"
#include "simd/rowsums/monte_carlo.h"

namespace {

enum class exp_form { any, nonpositive, minus, wide };

// y = exp(x) (exp(-x) for the minus form) in groups of V::width.
template <class V, class E, exp_form F>
void exp_entry(const double* x, double* y, int n)
{
    for (int i = 0; i + V::width <= n; i += V::width) {
        const typename V::reg a = V::load(x + i);
        V::store(y + i, F == exp_form::any           ? E::exp_any(a)
                        : F == exp_form::nonpositive ? E::exp(a)
                        : F == exp_form::wide        ? E::exp_wide(a)
                                                     : E::exp_minus_in_range(a));
    }
}

template <class V, class E>
constexpr engine_set make_engines()
{
    return {mc_sums<V, E>,
            bound_sums<V, E>,
            gmi_sums<V, E>,
            moment_sums<V, E>,
            mc_cull_sums<V, E>,
            bound_cull_sums<V, E>,
            moments_cull_sums<V, E>,
            gmi_cull_sums<V, E>,
            sample_sums<V, E>,
            exp_entry<V, E, exp_form::any>,
            exp_entry<V, E, exp_form::nonpositive>,
            exp_entry<V, E, exp_form::minus>,
            exp_entry<V, E, exp_form::wide>};
}

} // namespace
