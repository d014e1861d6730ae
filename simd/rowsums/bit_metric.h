// The bit-metric policy of the row-sum engine: for D draws of noise n, with
// the distances of the Monte Carlo policy,
//   sums[(u (m + 1)) stride + i]         = s_i  = sum_{j=0..L-1} exp(-d_ij),
//   sums[(u (m + 1) + 1 + k) stride + i] = s_ik = sum_{j : b_k(j) = b_k(i)} exp(-d_ij),
// every sum in increasing j from +0, as the plain kernel takes them (with
// the table's priors each term is p_j * exp(-d_ij), engine/term_weights.h,
// and that weighted term goes into every sum of its row). One
// exponential per pair serves all m + 1 sums of its row: the term goes into
// s_i, and into s_ik in the lanes whose label bit k equals column j's (the
// others add +0, which leaves a sum of non-negative terms as it is). A lane's
// term is left out only where it cannot change any of its sums: its argument
// floor is that of the smallest of the row's m + 1 sums (the largest skip
// threshold), below which a term changes none of them.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/rowsums/common.h"
#include "simd/rowsums/monte_carlo.h"

#include <cstddef>

// Unrolls the loops over a group of label bits, so that their sums stay in
// registers.
#if defined(__clang__)
#define SORVANE_UNROLL_BITS _Pragma("unroll 8")
#elif defined(__GNUC__)
#define SORVANE_UNROLL_BITS _Pragma("GCC unroll 8")
#else
#define SORVANE_UNROLL_BITS
#endif

namespace {

// The label bits whose sums take a block's kept terms together: their
// additions are independent, so that they overlap.
constexpr int bits_at_once = 8;

template <class V>
struct bit_sums_args {
    double* sums;                    // bit k0's sums of the lane group; bit k0 + g's g * stride further
    std::ptrdiff_t stride;
    int k0;
    int count;                       // kept terms
    const typename V::reg* kept;
    const int* kept_column;
    const typename V::reg (*same)[most_label_bits];
};

// The sums of label bits k0 .. k0 + G - 1 take the kept terms, each in the
// lanes that share its column's bit, in increasing j; returns the largest of
// `threshold` and their skip thresholds. A term is t * 1.0 = t in those
// lanes and t * 0.0 = +0 in the others: on a finite table every kept term is
// +0 or exp of an argument in [-inf, 0], so in [0, 1] (times p_j <= 2 with
// priors), never NaN.
template <class V, int G, class Wt>
SORVANE_ALWAYS_INLINE typename V::reg add_bit_sums(const Wt& w, const bit_sums_args<V>& a, typename V::reg threshold)
{
    typename V::reg sk[G];
    SORVANE_UNROLL_BITS
    for (int g = 0; g < G; ++g)
        sk[g] = V::load(a.sums + g * a.stride);
    for (int c = 0; c < a.count; ++c) {
        const typename V::reg t = a.kept[c];
        const typename V::reg* same = a.same[a.kept_column[c]] + a.k0;
        SORVANE_UNROLL_BITS
        for (int g = 0; g < G; ++g)
            sk[g] = V::add(sk[g], V::mul(t, same[g]));
    }
    SORVANE_UNROLL_BITS
    for (int g = 0; g < G; ++g) {
        V::store(a.sums + g * a.stride, sk[g]);
        threshold = V::max(threshold, lane_skip_thresholds<V>(w, sk[g]));
    }
    return threshold;
}

// The label bits' sums of a lane group take the block's kept terms, in
// groups of bits_at_once bits; returns the largest of `threshold` and their
// skip thresholds.
template <class V, class Wt>
SORVANE_ALWAYS_INLINE typename V::reg add_label_bit_sums(const Wt& w, bit_sums_args<V> args, int m,
                                                         typename V::reg threshold)
{
    double* const first = args.sums;
    for (int k0 = 0; k0 < m; k0 += bits_at_once) {
        args.sums = first + k0 * args.stride;
        args.k0 = k0;
        switch (m - k0 < bits_at_once ? m - k0 : bits_at_once) {
        case 1: threshold = add_bit_sums<V, 1>(w, args, threshold); break;
        case 2: threshold = add_bit_sums<V, 2>(w, args, threshold); break;
        case 3: threshold = add_bit_sums<V, 3>(w, args, threshold); break;
        case 4: threshold = add_bit_sums<V, 4>(w, args, threshold); break;
        case 5: threshold = add_bit_sums<V, 5>(w, args, threshold); break;
        case 6: threshold = add_bit_sums<V, 6>(w, args, threshold); break;
        case 7: threshold = add_bit_sums<V, 7>(w, args, threshold); break;
        default: threshold = add_bit_sums<V, 8>(w, args, threshold); break;
        }
    }
    return threshold;
}

// same[jo][k]: 1.0 in the lanes (rows i0 ..) whose label bit k equals
// column j0 + jo's, else 0.0, for the n columns of a block.
template <class V>
SORVANE_ALWAYS_INLINE void fill_same_bits(const packed_label_bits& B, std::ptrdiff_t stride, int i0, int j0, int n,
                    typename V::reg (*same)[most_label_bits])
{
    for (int k = 0; k < B.m; ++k) {
        const typename V::reg set = V::load(B.bit + k * stride + i0);
        const typename V::reg clear = V::sub(V::set1(1.0), set);
        for (int jo = 0; jo < n; ++jo)
            same[jo][k] = B.bit[k * stride + j0 + jo] != 0.0 ? set : clear;
    }
}

// For each draw, lane group and block of columns: the terms are taken
// column by column into the total, as the Monte Carlo policy takes them,
// and kept; then each label bit's sum takes the kept terms in increasing j,
// each weighted 1.0 in the lanes that share the column's bit and 0.0 in
// the others (the weights depend on the rows and columns alone: formed once
// a block for every draw).
template <class V, class E, int Mc, class Wt>
void gmi_sums_for(const packed_table& S, const Wt& w, const packed_label_bits& B, int D, const double* n_re,
                  const double* n_im, double* sums, double* floors)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int m = B.m;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    const std::ptrdiff_t stride = S.stride;
    difference_block<V, Mc> diff;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * (m + 1) * stride; ++i)
        sums[i] = 0.0;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * stride; ++i)
        floors[i] = arg_floor(w, 0.0);
    reg same[column_block][most_label_bits];
    // The block's taken terms, and their columns' offsets.
    reg kept[column_block];
    int kept_column[column_block];
    reg weights[column_block];
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        fill_block_weights<V>(w, j0, n, weights);
        for (int i0 = 0; i0 < L; i0 += V::width) {
            diff.fill(S, i0, j0, n);
            fill_same_bits<V>(B, stride, i0, j0, n, same);
            for (int u = 0; u < D; ++u) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(u) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(u) * Mp, Mp);
                double* const sums_u = sums + static_cast<std::ptrdiff_t>(u) * (m + 1) * stride;
                double* const floors_u = floors + static_cast<std::ptrdiff_t>(u) * stride;
                reg s = V::load(sums_u + i0);
                int count = 0;
                const auto keep = [&](reg t0, int jo) SORVANE_LAMBDA_INLINE {
                    const reg t = weigh_in_block<V>(w, t0, weights, jo);
                    s = V::add(s, t);
                    kept[count] = t;
                    kept_column[count] = jo;
                    ++count;
                };
                draw_block_terms<V, E>(policy, diff, n, V::load(floors_u + i0), keep);
                V::store(sums_u + i0, s);
                // The largest threshold of the m + 1 sums: that of the
                // smallest (a NaN sum, which no term changes, has the
                // smallest threshold and so takes no part).
                const bit_sums_args<V> args = {sums_u + stride + i0, stride, 0, count, kept, kept_column, same};
                V::store(floors_u + i0, V::neg(add_label_bit_sums<V>(w, args, m, lane_skip_thresholds<V>(w, s))));
            }
        }
    }
}

// sums holds D (m + 1) S.stride doubles, floors D S.stride; the padded rows' sums
// are of no use.
template <class V, class E>
void gmi_sums(const packed_table& S, const packed_label_bits& B, int D, const double* n_re, const double* n_im,
              double* sums, double* floors)
{
    with_term_weights(S, [&](const auto& w) {
        with_fixed_dimensions(S.Mp, [&](auto Mc) {
            gmi_sums_for<V, E, decltype(Mc)::value>(S, w, B, D, n_re, n_im, sums, floors);
        });
    });
}

} // namespace
