// The bit-metric policy of the row-sum engine: for D draws of noise n, with
// the distances of the Monte Carlo policy,
//   sums[(u (m + 1)) Lp + i]         = s_i  = sum_{j=0..L-1} exp(-d_ij),
//   sums[(u (m + 1) + 1 + k) Lp + i] = s_ik = sum_{j : b_k(j) = b_k(i)} exp(-d_ij),
// every sum in increasing j from +0, as the plain kernel takes them. One
// exponential per pair serves all m + 1 sums of its row: the term goes into
// s_i, and into s_ik in the lanes whose label bit k equals column j's (the
// others add +0, which leaves a sum of non-negative terms as it is). A lane's
// term is left out only where it cannot change any of its sums: its argument
// floor is that of the smallest of the row's m + 1 sums (the largest skip
// threshold), below which a term changes none of them.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "engine_common.h"
#include "mc_engine.h"

#include <cstddef>
#include <type_traits>

namespace {

// The lanes' term exp(a), a = -d, in the lanes whose term may change a sum
// with argument floor floor_lanes (a >= floor, or a NaN), +0 in the others;
// false where every lane's term is left out.
template <class V, class E>
SORVANE_ALWAYS_INLINE bool lane_terms(typename V::reg a, typename V::reg floor_lanes, typename V::reg& t)
{
    // exp(-1) stands in for the lanes whose term is replaced by +0: an
    // argument on the vector exp's main path.
    const typename V::reg skip = V::above(floor_lanes, a);   // false for NaN
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return false;
    if (skipped == 0)
        t = E::exp(a);
    else
        t = V::blend(E::exp(V::blend(a, V::set1(-1.0), skip)), V::zero(), skip);
    return true;
}

// lane_terms of the distances d themselves, a = -d, where every lane's floor
// lies above -512 and no distance is NaN (see add_terms_in_range).
template <class V, class E>
SORVANE_ALWAYS_INLINE bool lane_terms_in_range(typename V::reg d, typename V::reg ceiling_lanes, typename V::reg& t)
{
    const typename V::reg skip = V::above(d, ceiling_lanes);
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return false;
    if (skipped == 0)
        t = E::exp_minus_in_range(d);
    else
        t = V::blend(E::exp_minus_in_range(V::blend(d, V::set1(1.0), skip)), V::zero(), skip);
    return true;
}

// The most label bits a call can have: L = 2^m < 2^31.
constexpr int most_label_bits = 30;

template <class V, class E, int Mc>
void gmi_sums_for(const packed_table& S, const packed_label_bits& B, int D, const double* n_re, const double* n_im,
                  double* sums, double* floors)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int m = B.m;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    constexpr int W = V::width;
    const std::ptrdiff_t Lp = S.Lp;
    difference_block<V, Mc> diff;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * (m + 1) * Lp; ++i)
        sums[i] = 0.0;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * Lp; ++i)
        floors[i] = arg_floor(0.0);
    const bool first_look = Mc >= 4 && S.finite;
    // The lanes of a row group whose label bit k is set (same[k][1]) and
    // clear (same[k][0]): those that share column j's bit k.
    reg same[most_label_bits][2];
    reg sk[most_label_bits];
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        for (int i0 = 0; i0 < L; i0 += W) {
            diff.fill(S, i0, j0, n);
            for (int k = 0; k < m; ++k) {
                const reg bits = V::load(B.bit + k * Lp + i0);
                same[k][1] = V::above(bits, V::set1(0.5));
                same[k][0] = V::above(V::set1(0.5), bits);
            }
            for (int u = 0; u < D; ++u) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(u) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(u) * Mp, Mp);
                double* const sums_u = sums + static_cast<std::ptrdiff_t>(u) * (m + 1) * Lp;
                double* const floors_u = floors + static_cast<std::ptrdiff_t>(u) * Lp;
                reg s = V::load(sums_u + i0);
                for (int k = 0; k < m; ++k)
                    sk[k] = V::load(sums_u + (1 + k) * Lp + i0);
                const reg floor_lanes = V::load(floors_u + i0);
                const auto columns = [&](auto range) SORVANE_LAMBDA_INLINE {
                    constexpr bool in_range = decltype(range)::value;
                    const reg ceiling_lanes = V::neg(floor_lanes);
                    const auto argument_of = [&](int jo, reg& a) SORVANE_LAMBDA_INLINE {
                        const reg sq0 = policy.first(diff, jo);
                        if (first_look && V::mask(V::above(sq0, ceiling_lanes)) == V::all_lanes)
                            return false;
                        a = in_range ? policy.rest(diff, jo, sq0) : V::neg(policy.rest(diff, jo, sq0));
                        return true;
                    };
                    // Column j's term into the total and into the sums of
                    // the bits the lane shares with column j.
                    const auto add = [&](reg a, int j) SORVANE_LAMBDA_INLINE {
                        reg t;
                        const bool taken = in_range ? lane_terms_in_range<V, E>(a, ceiling_lanes, t)
                                                    : lane_terms<V, E>(a, floor_lanes, t);
                        if (!taken)
                            return;
                        s = V::add(s, t);
                        for (int k = 0; k < m; ++k) {
                            const int b = B.bit[k * Lp + j] != 0.0;
                            sk[k] = V::add(sk[k], V::blend(V::zero(), t, same[k][b]));
                        }
                    };
                    reg a = V::zero(), a_next = V::zero();
                    bool needed = argument_of(0, a);
                    for (int jo = 0; jo + 1 < n; ++jo) {
                        const bool needed_next = argument_of(jo + 1, a_next);
                        if (needed)
                            add(a, j0 + jo);
                        a = a_next;
                        needed = needed_next;
                    }
                    if (needed)
                        add(a, j0 + n - 1);
                };
                if (S.finite && V::mask(V::above(floor_lanes, V::set1(-512.0))) == V::all_lanes)
                    columns(std::true_type());
                else
                    columns(std::false_type());
                V::store(sums_u + i0, s);
                // The largest threshold of the m + 1 sums: that of the
                // smallest (a NaN sum, which no term changes, has the
                // smallest threshold and so takes no part).
                reg threshold = lane_skip_thresholds<V>(s);
                for (int k = 0; k < m; ++k) {
                    V::store(sums_u + (1 + k) * Lp + i0, sk[k]);
                    threshold = V::max(threshold, lane_skip_thresholds<V>(sk[k]));
                }
                V::store(floors_u + i0, V::neg(threshold));
            }
        }
    }
}

// sums holds D (m + 1) S.Lp doubles, floors D S.Lp; the padded rows' sums
// are of no use.
template <class V, class E>
void gmi_sums(const packed_table& S, const packed_label_bits& B, int D, const double* n_re, const double* n_im,
              double* sums, double* floors)
{
    switch (S.Mp) {
    case 1: gmi_sums_for<V, E, 1>(S, B, D, n_re, n_im, sums, floors); break;
    case 2: gmi_sums_for<V, E, 2>(S, B, D, n_re, n_im, sums, floors); break;
    case 4: gmi_sums_for<V, E, 4>(S, B, D, n_re, n_im, sums, floors); break;
    default: gmi_sums_for<V, E, 0>(S, B, D, n_re, n_im, sums, floors); break;
    }
}

} // namespace
