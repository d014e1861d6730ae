// The row sums of samples: lane r holds sample u's row rows[u] and its own
// noise (the residual n_u), so that
//   sums[u (m + 1)] = sum_j p_j exp(-d_uj),  d_uj = sum_k |(S_row[k] - S_j[k]) + n_u[k]|^2,
// and with label bits sums[u (m + 1) + 1 + b] the same over the j whose bit
// b is the row's, in increasing j from +0 as the plain kernel adds them.
// Each lane runs the culling walk (culling/cull_walk.h) of its row and
// noise: with an index, nodes of columns are left out where the margin
// lemma allows; without one, every leaf of sample_sweep_columns columns is
// visited in order, which is the row-sum engine's sum with its skip rule.
// The caller orders the samples so that a group's lanes mostly share a
// row, which keeps their walks alike.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/culling/cull_walk.h"
#include "simd/culling/groups.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace {

template <class V, class E, int Mc, walk_sums K, class Wt>
bool sample_groups_for(const cull_index* X, const packed_table& S, const packed_label_bits* B, int count,
                       const int* rows, const double* n_re, const double* n_im, double noise_bound, double* sums,
                       const cull_sample* sample, cull_stats* stats)
{
    constexpr int W = V::width;
    const int m = B != nullptr ? B->m : 0;
    const cull_tree tree = X != nullptr ? tree_of(*X)
                                        : cull_tree{S.L, S.stride, S.Mp, 2 * S.Mp, sample_sweep_columns,
                                                    cull_tree_fan, 0, nullptr, nullptr, nullptr};
    const cull_margin margin = X != nullptr ? margin_of(*X, noise_bound) : cull_margin{0.0, 0.0};
    cull_walk<V, E, Mc, K, Wt> walk(tree, S, margin, B);
    const int step = sample != nullptr ? sample->group_step : 1;
    const double limit = sample != nullptr ? sample->work_limit : HUGE_VAL;
    const long long groups = (static_cast<long long>(count) + W - 1) / W;
    long long done = 0;
    bool complete = true;
    int lane_rows[W];
    const double* lane_re[W];
    const double* lane_im[W];
    for (long long g = 0; g < groups; g += step) {
        const long long u0 = g * W;
        const int lanes = count - u0 < W ? static_cast<int>(count - u0) : W;
        for (int r = 0; r < W; ++r) {
            const std::ptrdiff_t u = static_cast<std::ptrdiff_t>(u0) + (r < lanes ? r : lanes - 1);
            lane_rows[r] = rows[u];
            lane_re[r] = n_re + u * S.Mp;
            lane_im[r] = n_im + u * S.Mp;
        }
        walk.start(lane_rows, lane_re, lane_im);
        alignas(32) double out[W];
        for (int q = 0; q <= m; ++q) {
            V::store(out, q == 0 ? walk.s : walk.sk[q - 1]);
            for (int r = 0; r < lanes; ++r)
                sums[(static_cast<std::ptrdiff_t>(u0) + r) * (m + 1) + q] = out[r];
        }
        ++done;
        if (cull_work(walk.boxes, walk.columns, W) > limit) {
            complete = false;
            break;
        }
    }
    if (stats != nullptr)
        *stats = {done, walk.boxes, walk.columns, W};
    return complete;
}

template <class V, class E, walk_sums K>
bool sample_groups(const cull_index* X, const packed_table& S, const packed_label_bits* B, int count,
                   const int* rows, const double* n_re, const double* n_im, double noise_bound, double* sums,
                   const cull_sample* sample, cull_stats* stats)
{
    return with_term_weights(S, [&](const auto& w) {
        using Wt = std::decay_t<decltype(w)>;
        return with_fixed_dimensions(S.Mp, [&](auto Mc) {
            return sample_groups_for<V, E, decltype(Mc)::value, K, Wt>(X, S, B, count, rows, n_re, n_im,
                                                                       noise_bound, sums, sample, stats);
        });
    });
}

template <class V, class E>
bool sample_sums(const cull_index* X, const packed_table& S, const packed_label_bits* B, int count, const int* rows,
                 const double* n_re, const double* n_im, double noise_bound, double* sums, const cull_sample* sample,
                 cull_stats* stats)
{
    static_assert(V::width == sample_lanes, "a samples' group is one of V's");
    if (B != nullptr)
        return sample_groups<V, E, walk_sums::bit_metric>(X, S, B, count, rows, n_re, n_im, noise_bound, sums, sample,
                                                          stats);
    return sample_groups<V, E, walk_sums::monte_carlo>(X, S, nullptr, count, rows, n_re, n_im, noise_bound, sums,
                                                       sample, stats);
}

} // namespace
