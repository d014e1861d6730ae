// The Monte Carlo policy of the row-sum engine: for D draws of noise n,
//   sums[u * stride + i] = sum_{j=0..L-1} exp(-d_ij)
// (with the table's priors, sum_j p_j * exp(-d_ij), engine/term_weights.h),
//   d_ij = sum_k |(S_i[k] - S_j[k]) + n_k|^2,
// the table difference formed first, the noise added to it, the two squares
// added to each other, and the squares added over the dimensions in
// increasing k, as the plain kernel does.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/rowsums/common.h"

#include <cstddef>
#include <type_traits>

namespace {

// The argument -d_ij of one draw from a block's table differences. The
// noise is broadcast into lanes once where Mc is fixed. The first
// dimension's square sq_0 bounds the distance: every square is >= 0 and
// rounding is monotonic, so d_ij >= sq_0.
template <class V, int Mc>
struct mc_policy {
    using reg = typename V::reg;
    const double* n_re;
    const double* n_im;
    int Mp;
    reg nr[Mc > 0 ? Mc : 1], ni[Mc > 0 ? Mc : 1];
    mc_policy(const double* re, const double* im, int dimensions) : n_re(re), n_im(im), Mp(dimensions)
    {
        for (int k = 0; k < Mc; ++k) {
            nr[k] = V::set1(re[k]);
            ni[k] = V::set1(im[k]);
        }
    }
    template <class Diff>
    SORVANE_ALWAYS_INLINE reg square(const Diff& diff, int jo, int k) const
    {
        const reg x = V::add(diff.dr(jo, k), Mc > 0 ? nr[k] : V::set1(n_re[k]));
        const reg y = V::add(diff.di(jo, k), Mc > 0 ? ni[k] : V::set1(n_im[k]));
        return V::add(V::mul(x, x), V::mul(y, y));
    }
    // sq_0 starts the sum, as +0 + sq_0 would: a sum of two squares is never
    // -0, and a NaN passes unchanged. Without dimensions the sum is +0.
    template <class Diff>
    SORVANE_ALWAYS_INLINE reg first(const Diff& diff, int jo) const
    {
        return Mc == 0 && Mp == 0 ? V::zero() : square(diff, jo, 0);
    }
    // d_ij from sq_0.
    template <class Diff>
    SORVANE_ALWAYS_INLINE reg rest(const Diff& diff, int jo, reg d) const
    {
        const int dims = Mc > 0 ? Mc : Mp;
        SORVANE_UNROLL_DIMENSIONS
        for (int k = 1; k < dims; ++k)
            d = V::add(d, square(diff, jo, k));
        return d;
    }
};

// The terms of one draw at the n columns of a block, lanes across the rows
// of the block's differences: take(t, jo) receives column jo's terms, +0 in
// the lanes whose term cannot change their sum, in increasing jo; a column
// where no lane's term can is left out. Where every lane's floor lies above
// -main_path_bound, the terms are taken from the distances d against the
// ceilings -floor, on the exp's main path; else from the arguments -d
// against the floors. With a first look, a column where the first
// dimension alone puts every lane past its floor (sq_0 > -floor exactly
// when -sq_0 < floor) is left there, the others not formed.
template <class V, class E, int Mc, class Take>
SORVANE_ALWAYS_INLINE void draw_block_terms(const mc_policy<V, Mc>& policy, const difference_block<V, Mc>& diff,
                                            int n, typename V::reg floor_lanes, const Take& take)
{
    using reg = typename V::reg;
    // A constant where the dimension count is fixed, so that the test folds.
    const bool first_look = takes_first_look(Mc > 0 ? Mc : policy.Mp);
    const reg ceiling_lanes = V::neg(floor_lanes);
    const auto columns = [&](auto range) SORVANE_LAMBDA_INLINE {
        constexpr bool in_range = decltype(range)::value;
        const auto argument_of = [&](int jo, reg& a) SORVANE_LAMBDA_INLINE {
            const reg sq0 = policy.first(diff, jo);
            if (first_look && V::mask(V::above(sq0, ceiling_lanes)) == V::all_lanes)
                return false;
            a = in_range ? policy.rest(diff, jo, sq0) : V::neg(policy.rest(diff, jo, sq0));
            return true;
        };
        const auto terms_of = [&](reg a, int jo) SORVANE_LAMBDA_INLINE {
            reg t;
            if (in_range ? lane_terms_in_range<V, E>(a, ceiling_lanes, t) : lane_terms<V, E>(a, floor_lanes, t))
                take(t, jo);
        };
        pipelined_columns<V>(n, argument_of, terms_of);
    };
    if (V::mask(V::above(floor_lanes, V::set1(-exp_algorithm::main_path_bound))) == V::all_lanes)
        columns(std::true_type());
    else
        columns(std::false_type());
}

// The sums of D draws: columns in blocks of column_block; for each block and
// group of V::width rows, the table differences are formed once, and every
// draw in turn takes its terms from them. Each draw's row sums and argument
// floors wait in sums and floors (D rows of S.stride) from one block to the
// next. Row i of every draw still adds its terms in increasing j, from +0,
// each weighted by w.
template <class V, class E, int Mc, class Wt>
void mc_sums_for(const packed_table& S, const Wt& w, int D, const double* n_re, const double* n_im, double* sums,
                 double* floors)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    difference_block<V, Mc> diff;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * S.stride; ++i) {
        sums[i] = 0.0;
        floors[i] = arg_floor(w, 0.0);
    }
    reg weights[column_block];
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        fill_block_weights<V>(w, j0, n, weights);
        for (int i0 = 0; i0 < L; i0 += V::width) {
            diff.fill(S, i0, j0, n);
            for (int u = 0; u < D; ++u) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(u) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(u) * Mp, Mp);
                double* const sums_u = sums + static_cast<std::ptrdiff_t>(u) * S.stride;
                double* const floors_u = floors + static_cast<std::ptrdiff_t>(u) * S.stride;
                reg s = V::load(sums_u + i0);
                draw_block_terms<V, E>(policy, diff, n, V::load(floors_u + i0), [&](reg t, int jo) SORVANE_LAMBDA_INLINE {
                    s = V::add(s, weigh_in_block<V>(w, t, weights, jo));
                });
                V::store(sums_u + i0, s);
                V::store(floors_u + i0, lane_arg_floors<V>(w, s));
            }
        }
    }
}

// sums and floors hold D * S.stride doubles; the padded rows' sums are of no use.
template <class V, class E>
void mc_sums(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums, double* floors)
{
    with_term_weights(S, [&](const auto& w) {
        with_fixed_dimensions(S.Mp, [&](auto Mc) {
            mc_sums_for<V, E, decltype(Mc)::value>(S, w, D, n_re, n_im, sums, floors);
        });
    });
}

} // namespace
