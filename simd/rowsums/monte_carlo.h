// The Monte Carlo policy of the row-sum engine: for D draws of noise n,
//   sums[u * Lp + i] = sum_{j=0..L-1} exp(-d_ij),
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

// add_terms of the distances d themselves, a = -d, where every lane's floor
// lies above -512: a term that is taken then has 0 <= d <= ceiling = -floor
// < 512 (no distance is NaN), on the exp lanes' main path; the other lanes
// take exp(-1) in its place (so that no lane computes on an infinity),
// replaced by +0. -d < floor exactly when d > -floor.
template <class V, class E>
SORVANE_ALWAYS_INLINE typename V::reg add_terms_in_range(typename V::reg s, typename V::reg d,
                                                         typename V::reg ceiling_lanes)
{
    const typename V::reg skip = V::above(d, ceiling_lanes);
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return s;
    if (skipped == 0)
        return V::add(s, E::exp_minus_in_range(d));
    return V::add(s, V::blend(E::exp_minus_in_range(V::blend(d, V::set1(1.0), skip)), V::zero(), skip));
}

// The sums of D draws: columns in blocks of column_block; for each block and
// group of V::width rows, the table differences are formed once, and every
// draw in turn takes its terms from them. Each draw's row sums and argument
// floors wait in sums and floors (D rows of S.Lp) from one block to the
// next. Row i of every draw still adds its terms in increasing j, from +0.
// FirstLook false leaves the first look out at every dimension count (the
// benchmark's reference of the loop before the fixed M' = 8 path).
template <class V, class E, int Mc, bool FirstLook = true>
void mc_sums_for(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums, double* floors)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    constexpr int W = V::width;
    difference_block<V, Mc> diff;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * S.Lp; ++i) {
        sums[i] = 0.0;
        floors[i] = arg_floor(0.0);
    }
    const bool first_look = FirstLook && takes_first_look(Mp);
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        for (int i0 = 0; i0 < L; i0 += W) {
            diff.fill(S, i0, j0, n);
            for (int u = 0; u < D; ++u) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(u) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(u) * Mp, Mp);
                double* const sums_u = sums + static_cast<std::ptrdiff_t>(u) * S.Lp;
                double* const floors_u = floors + static_cast<std::ptrdiff_t>(u) * S.Lp;
                reg s = V::load(sums_u + i0);
                const reg floor_lanes = V::load(floors_u + i0);
                // In range (below), the terms are taken from the distances d
                // against -floor; else from the arguments -d against floor.
                const auto columns = [&](auto range) SORVANE_LAMBDA_INLINE {
                    constexpr bool in_range = decltype(range)::value;
                    const reg ceiling_lanes = V::neg(floor_lanes);
                    // Column jo's distance, or argument, into a; false where
                    // the first dimension alone puts every lane's term past
                    // its floor (sq_0 > -floor exactly when -sq_0 < floor),
                    // so that the others are not needed.
                    const auto argument_of = [&](int jo, reg& a) SORVANE_LAMBDA_INLINE {
                        const reg sq0 = policy.first(diff, jo);
                        if (first_look && V::mask(V::above(sq0, ceiling_lanes)) == V::all_lanes)
                            return false;
                        a = in_range ? policy.rest(diff, jo, sq0) : V::neg(policy.rest(diff, jo, sq0));
                        return true;
                    };
                    const auto add = [&](reg a) SORVANE_LAMBDA_INLINE {
                        s = in_range ? add_terms_in_range<V, E>(s, a, ceiling_lanes)
                                     : add_terms<V, E>(s, a, floor_lanes);
                    };
                    // Software-pipelined: the next column's argument is
                    // formed before this column's term is taken, so that the
                    // two chains of dependent operations overlap.
                    reg a = V::zero(), a_next = V::zero();
                    bool needed = argument_of(0, a);
                    for (int jo = 0; jo + 1 < n; ++jo) {
                        const bool needed_next = argument_of(jo + 1, a_next);
                        if (needed)
                            add(a);
                        a = a_next;
                        needed = needed_next;
                    }
                    if (needed)
                        add(a);
                };
                if (V::mask(V::above(floor_lanes, V::set1(-exp_algorithm::main_path_bound))) == V::all_lanes)
                    columns(std::true_type());
                else
                    columns(std::false_type());
                V::store(sums_u + i0, s);
                V::store(floors_u + i0, lane_arg_floors<V>(s));
            }
        }
    }
}

// sums and floors hold D * S.Lp doubles; the padded rows' sums are of no use.
template <class V, class E>
void mc_sums(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums, double* floors)
{
    with_fixed_dimensions(S.Mp, [&](auto Mc) { mc_sums_for<V, E, decltype(Mc)::value>(S, D, n_re, n_im, sums, floors); });
}

} // namespace
