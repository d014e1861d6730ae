// The walk of the culling engine: each lane's row sum
//   Monte Carlo: s = sum_j exp(-d_j),    d_j = sum_k |(S_i[k] - S_j[k]) + n_k|^2,
//   bound:       s = sum_j exp(-0.5 d_j), d_j = sum_k (di*di + dr*dr),
// and for the bit metric, with the Monte Carlo distances, s and the label
// bits' sums s_k = sum_{j : b_k(j) = b_k(i)} exp(-d_j), in increasing j from
// +0, bit for bit as the plain kernels add them, with whole nodes of the
// index's tree left out.
//
// Why that is exact. The prefix sums s(j) only grow (terms >= 0, rounding
// monotonic), and the skip threshold theta(s) only falls as s grows, so a
// threshold made from the sum at column a is valid at every column j >= a,
// while one made from a later, larger sum is not valid before it. The tree's
// nodes are contiguous column ranges, walked depth first, left to right,
// with each lane's exact running sum, so at a node [a, b) a lane holds s(a).
// If its box distance exceeds alpha theta_a + beta, theta_a = theta(s(a))
// (twice that for the bound, whose argument is -0.5 d), the margin lemma
// gives d_j > theta_a for every column j of the node, so s + exp(-d_j) == s at each of them in
// turn and s(b) = s(a): the node is left out, for a lane group only where
// every lane may leave it out. At a visited leaf each column's distance is
// formed with the plain kernel's operations, tested against the threshold
// of the sum at the leaf's first column (older, so valid), and a term that
// passes is taken with the row-sum engine's exp and added; one that fails
// adds +0, which leaves s as it is. The row's own term (d = 0) is no lower
// bound of the sum before its own column, and nothing here uses it as one.
// The bit metric's threshold is that of the smallest of a lane's m + 1 sums
// (the largest of their thresholds): a term past it changes none of them. A
// taken term goes into s_k as t * 1.0 where column j's bit k is the row's,
// as t * 0.0 = +0 elsewhere: exact because t lies in [0, 1] (the walk runs
// only on finite tables and noise below 2^500, so no distance is NaN; a NaN
// term would stay NaN times 0.0).
//
// With the table's priors (engine/term_weights.h) every term is p_j times
// the exponential, and the thresholds are the prior kernel's, shifted by the
// call's prior exponent c (engine/skip_threshold.h): a term p_j exp(-d) with
// d > theta cannot change its sum for every p_j <= 2^c, so the node test
// against alpha theta + beta with that theta is proven by the same margin
// lemma, for every column of the node whatever its prior.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/culling/cull_index.h"
#include "simd/culling/groups.h"
#include "simd/rowsums/common.h"
#include "simd/rowsums/moments.h"
#include "simd/lanes/pair.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

// Unrolls the box test's loop over the coordinates where their count is
// fixed.
#if defined(__clang__)
#define SORVANE_UNROLL_COORDINATES _Pragma("unroll 16")
#elif defined(__GNUC__)
#define SORVANE_UNROLL_COORDINATES _Pragma("GCC unroll 16")
#else
#define SORVANE_UNROLL_COORDINATES
#endif

namespace {

enum class walk_sums { bound, monte_carlo, bit_metric, moments };

// The candidates' dimensions the moments' walk keeps in lanes.
constexpr int cull_moment_dimensions = most_label_bits;

// What the moments' walk takes besides the table: the candidates (N' =
// X.Mp dimensions, the table's stride) and the underflow distance d0.
struct cull_moment_input {
    const packed_table* X;
    double d0;
};

template <class V, class E, int Mc, walk_sums K, class Wt>
struct cull_walk {
    using reg = typename V::reg;
    static constexpr int W = V::width;
    static constexpr int MM = Mc > 0 ? Mc : cull_max_dimensions;
    static constexpr bool MonteCarlo = K != walk_sums::bound;
    static constexpr bool BitMetric = K == walk_sums::bit_metric;
    static constexpr int most_bits = BitMetric ? most_label_bits : 1;
    static constexpr bool Moments = K == walk_sums::moments;
    static constexpr int most_np = Moments ? cull_moment_dimensions : 1;
    const cull_tree X;
    const packed_table& S;
    const packed_label_bits* B;   // the bit metric's label bits
    const Wt wt;                  // what multiplies a term
    int Mp, dims2, L, m;   // receive dimensions, coordinates, rows, label bits
    reg rre[MM], rim[MM];   // the lanes' rows
    reg nre[MM], nim[MM];   // and their noise (Monte Carlo)
    reg w[2 * MM];          // and their queries in the rotated frame
    reg s;
    reg set[most_bits], clear[most_bits];   // 1.0 where the lanes' label bit k is set / clear
    reg sk[most_bits];                      // the label bits' sums
    cull_moment_input mo{nullptr, 0.0};          // the moments' candidates and d0
    int Np = 0;
    reg xre[most_np], xim[most_np];         // the lanes' candidates
    reg ure[most_np], uim[most_np];         // and their sums u
    reg threshold;   // the skip threshold of the lanes' sums now
    reg limit;       // the box test's alpha theta + beta at that threshold
    reg alpha, beta;
    long long boxes = 0, columns = 0;

    cull_walk(const cull_tree& index, const packed_table& table, cull_margin margin,
              const packed_label_bits* label_bits = nullptr, const cull_moment_input* moments = nullptr)
        : X(index), S(table), B(label_bits), wt(table), Mp(Mc > 0 ? Mc : table.Mp), dims2(2 * (Mc > 0 ? Mc : table.Mp)),
          L(table.L), m(BitMetric ? label_bits->m : 0), alpha(V::set1(margin.alpha)), beta(V::set1(margin.beta))
    {
        if (Moments) {
            mo = *moments;
            Np = mo.X->Mp;
        }
    }

    // Lane r walks row rows[r] with the noise noise_re[r], noise_im[r]
    // (Monte Carlo). A tree without an index (a sweep, X.index null) has no
    // nodes to leave out: its leaves of X.leaf columns are visited in order.
    void start(const int* rows, const double* const* noise_re, const double* const* noise_im)
    {
        alignas(32) double lane[W];
        alignas(32) double q[W][2 * cull_max_dimensions];
        for (int r = 0; X.index != nullptr && r < W; ++r)
            cull_query(*X.index, rows[r], MonteCarlo ? noise_re[r] : nullptr, MonteCarlo ? noise_im[r] : nullptr, q[r]);
        for (int c = 0; X.index != nullptr && c < dims2; ++c) {
            for (int r = 0; r < W; ++r)
                lane[r] = q[r][c];
            w[c] = V::load(lane);
        }
        for (int k = 0; k < Mp; ++k) {
            for (int r = 0; r < W; ++r)
                lane[r] = S.re[static_cast<std::ptrdiff_t>(k) * S.stride + rows[r]];
            rre[k] = V::load(lane);
            for (int r = 0; r < W; ++r)
                lane[r] = S.im[static_cast<std::ptrdiff_t>(k) * S.stride + rows[r]];
            rim[k] = V::load(lane);
            if (MonteCarlo) {
                for (int r = 0; r < W; ++r)
                    lane[r] = noise_re[r][k];
                nre[k] = V::load(lane);
                for (int r = 0; r < W; ++r)
                    lane[r] = noise_im[r][k];
                nim[k] = V::load(lane);
            }
        }
        for (int k = 0; k < m; ++k) {
            for (int r = 0; r < W; ++r)
                lane[r] = B->bit[static_cast<std::ptrdiff_t>(k) * S.stride + rows[r]];
            set[k] = V::load(lane);
            clear[k] = V::sub(V::set1(1.0), set[k]);
            sk[k] = V::zero();
        }
        for (int k = 0; k < Np; ++k) {
            for (int r = 0; r < W; ++r)
                lane[r] = mo.X->re[static_cast<std::ptrdiff_t>(k) * S.stride + rows[r]];
            xre[k] = V::load(lane);
            for (int r = 0; r < W; ++r)
                lane[r] = mo.X->im[static_cast<std::ptrdiff_t>(k) * S.stride + rows[r]];
            xim[k] = V::load(lane);
            ure[k] = V::zero();
            uim[k] = V::zero();
        }
        s = V::zero();
        refresh();
        if (X.index != nullptr)
            visit(X.levels - 1, 0);
        else
            for (int k = 0; k * X.leaf < L; ++k)
                leaf(k);
    }

    // The square of dimension k of every lane's distance to column j, in
    // the plain kernel's operations.
    SORVANE_ALWAYS_INLINE reg square(int j, int k) const
    {
        const reg dr = V::sub(rre[k], V::set1(S.re[static_cast<std::ptrdiff_t>(k) * S.stride + j]));
        const reg di = V::sub(rim[k], V::set1(S.im[static_cast<std::ptrdiff_t>(k) * S.stride + j]));
        if (MonteCarlo) {
            const reg x = V::add(dr, nre[k]);
            const reg y = V::add(di, nim[k]);
            return V::add(V::mul(x, x), V::mul(y, y));
        }
        return V::add(V::mul(di, di), V::mul(dr, dr));
    }

    // At a leaf, each column's distance from the first dimension's square
    // sq_0 on (which starts the sum, as +0 + sq_0 would), its term taken
    // against the threshold of the sum at the leaf's first column. With a
    // first look (as the row-sum engine takes it), a column where sq_0
    // alone puts every lane past its threshold is left there: d >= sq_0, and
    // -d < floor exactly when d > -floor (the bound: -0.5 d < floor when d >
    // -2 floor, -0.5 d being exact for such d).
    void leaf(int k)
    {
        const int a = k * X.leaf;
        const int b = a + X.leaf < L ? a + X.leaf : L;
        const reg floor_lanes = V::neg(threshold);
        const reg ceiling = MonteCarlo ? threshold : V::mul(V::set1(2.0), threshold);
        const bool first_look = takes_first_look(Mp);
        columns += b - a;
        bool taken = false;
        for (int j = a; j < b; ++j) {
            reg d = square(j, 0);
            if (first_look && V::mask(V::above(d, ceiling)) == V::all_lanes)
                continue;
            SORVANE_UNROLL_DIMENSIONS
            for (int q = 1; q < Mp; ++q)
                d = V::add(d, square(j, q));
            const reg arg = MonteCarlo ? V::neg(d) : V::mul(V::set1(-0.5), d);
            if (Moments) {
                reg t;
                if (lane_terms<V, E>(arg, floor_lanes, t))
                    add_moments(t, j);
                continue;
            }
            if (!BitMetric) {
                s = add_terms<V, E>(wt, s, arg, floor_lanes, j);
                continue;
            }
            reg t;
            if (!lane_terms<V, E>(arg, floor_lanes, t))
                continue;
            t = weigh<V>(wt, t, j);
            taken = true;
            s = V::add(s, t);
            for (int q = 0; q < m; ++q)
                sk[q] = V::add(sk[q], V::mul(t, B->bit[static_cast<std::ptrdiff_t>(q) * S.stride + j] != 0.0 ? set[q]
                                                                                                       : clear[q]));
        }
        if (!BitMetric || taken)
            refresh();
    }

    // s = s + t and u = u + t (x_i - x_j) for column j, the difference formed
    // first (add_difference_term's order).
    SORVANE_ALWAYS_INLINE void add_moments(reg t, int j)
    {
        s = V::add(s, t);
        for (int k = 0; k < Np; ++k) {
            const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(k) * S.stride + j;
            ure[k] = V::add(ure[k], V::mul(t, V::sub(xre[k], V::set1(mo.X->re[c]))));
            uim[k] = V::add(uim[k], V::mul(t, V::sub(xim[k], V::set1(mo.X->im[c]))));
        }
    }

    // The threshold of the sums now (the largest of the bit metric's m + 1;
    // the moments' the constant d0, past which every term is +0), and alpha
    // theta + beta, theta that threshold (twice it for the bound).
    SORVANE_ALWAYS_INLINE void refresh()
    {
        if (Moments) {
            threshold = V::set1(mo.d0);
            limit = V::add(V::mul(alpha, threshold), beta);
            return;
        }
        threshold = lane_skip_thresholds<V>(wt, s);
        for (int q = 0; q < m; ++q)
            threshold = V::max(threshold, lane_skip_thresholds<V>(wt, sk[q]));
        const reg t = MonteCarlo ? threshold : V::mul(V::set1(2.0), threshold);
        limit = V::add(V::mul(alpha, t), beta);
    }

    // Whether every lane may leave node k of level h out at its sum now.
    SORVANE_ALWAYS_INLINE bool left_out(int h, int k)
    {
        ++boxes;
        const int coordinates = Mc > 0 ? 2 * Mc : dims2;
        const double* box = X.box[h] + 2 * static_cast<std::ptrdiff_t>(k) * coordinates;
        // The box distance of box_distance, in decreasing c: the leading
        // transmit entries, which a block of consecutive candidates fixes,
        // come last in the frame. Its partial sums only grow, so one that
        // already exceeds the limit in every lane decides.
        reg lb = V::zero();
        SORVANE_UNROLL_COORDINATES
        for (int t = 0; t < coordinates; ++t) {
            const int c = coordinates - 1 - t;
            const reg below = V::sub(V::set1(box[2 * t]), w[c]);
            const reg above = V::sub(w[c], V::set1(box[2 * t + 1]));
            const reg g = V::max(V::max(below, above), V::zero());
            lb = V::add(lb, V::mul(g, g));
            if ((c & 3) == 0 && V::mask(V::above(lb, limit)) == V::all_lanes)
                return true;
        }
        return false;
    }

    void visit(int h, int k)
    {
        if (left_out(h, k))
            return;
        if (h == 0) {
            leaf(k);
            return;
        }
        const int first = k * X.fan;
        const int last = first + X.fan < X.count[h - 1] ? first + X.fan : X.count[h - 1];
        for (int q = first; q < last; ++q)
            visit(h - 1, q);
    }
};

// The lanes of group g of W lanes over L rows and D draws (see
// culling/groups.h): lane r walks row rows[r] with draw draws[r]; a lane
// past the group repeats its last one, and its sum is not kept. Returns the
// lanes within the group.
template <int W>
int group_lanes(long long g, int L, int D, int* rows, int* draws)
{
    const bool across_draws = cull_groups_across_draws(D);
    const int per_row = (D + W - 1) / W;
    const int per_draw = (L + W - 1) / W;
    const int first_row = across_draws ? static_cast<int>(g / per_row) : static_cast<int>(g % per_draw) * W;
    const int first_draw = across_draws ? static_cast<int>(g % per_row) * W : static_cast<int>(g / per_draw);
    int lanes = 0;
    for (int r = 0; r < W; ++r) {
        const int row = across_draws ? first_row : first_row + r;
        const int draw = across_draws ? first_draw + r : first_draw;
        const bool real_lane = row < L && draw < D;
        lanes += real_lane;
        rows[r] = real_lane ? row : rows[r - 1];
        draws[r] = real_lane ? draw : draws[r - 1];
    }
    return lanes;
}

// The walks of a call's lane groups (of a sample's alone, with one), each
// group's sums stored: the bound (D = 1, no noise, B null) in sums[i];
// Monte Carlo (B null) in sums[u stride + i]; the bit metric in
// sums[u (m + 1) stride + i] and bit k's sums (1 + k) stride further.
template <class V, class E, int Mc, walk_sums K, class Wt>
bool cull_groups_for(const cull_index& X, const packed_table& S, const packed_label_bits* B, int D,
                     const double* n_re, const double* n_im, double noise_bound, double* sums,
                     const cull_sample* sample, cull_stats* stats, const cull_moment_input* moments = nullptr)
{
    constexpr int W = V::width;
    // The sums of a row and draw: 1 + m (the bit metric), 1 + 2 N' (the
    // moments: s, then Re u_k and Im u_k for each k), 1 otherwise.
    const int m = B != nullptr ? B->m : moments != nullptr ? 2 * moments->X->Mp : 0;
    cull_walk<V, E, Mc, K, Wt> walk(tree_of(X), S, margin_of(X, noise_bound), B, moments);
    const int step = sample != nullptr ? sample->group_step : 1;
    const double limit = sample != nullptr ? sample->work_limit : HUGE_VAL;
    const long long groups = cull_group_count(S.L, D, W);
    long long done = 0;
    bool complete = true;
    int rows[W], draws[W];
    const double* lane_re[W];
    const double* lane_im[W];
    for (long long g = 0; g < groups; g += step) {
        const int lanes = group_lanes<W>(g, S.L, D, rows, draws);
        for (int r = 0; r < W; ++r) {
            lane_re[r] = n_re != nullptr ? n_re + static_cast<std::ptrdiff_t>(draws[r]) * S.Mp : nullptr;
            lane_im[r] = n_im != nullptr ? n_im + static_cast<std::ptrdiff_t>(draws[r]) * S.Mp : nullptr;
        }
        walk.start(rows, lane_re, lane_im);
        alignas(32) double out[W];
        for (int q = 0; q <= m; ++q) {
            V::store(out, q == 0 ? walk.s
                          : moments != nullptr ? ((q - 1) % 2 == 0 ? walk.ure[(q - 1) / 2] : walk.uim[(q - 1) / 2])
                                               : walk.sk[q - 1]);
            for (int r = 0; r < lanes; ++r)
                sums[(static_cast<std::ptrdiff_t>(draws[r]) * (m + 1) + q) * S.stride + rows[r]] = out[r];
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

// The groups' walks at the table's receive dimension count.
template <class V, class E, walk_sums K>
bool cull_groups(const cull_index& X, const packed_table& S, const packed_label_bits* B, int D, const double* n_re,
                 const double* n_im, double noise_bound, double* sums, const cull_sample* sample, cull_stats* stats)
{
    return with_term_weights(S, [&](const auto& w) {
        using Wt = std::decay_t<decltype(w)>;
        return with_fixed_dimensions(S.Mp, [&](auto Mc) {
            return cull_groups_for<V, E, decltype(Mc)::value, K, Wt>(X, S, B, D, n_re, n_im, noise_bound, sums,
                                                                     sample, stats);
        });
    });
}

// cull_lanes_for_draws(D) lanes: V's groups (four), or two of them.
template <class V, class E, walk_sums K>
bool draws_cull_sums(const cull_index& X, const packed_table& S, const packed_label_bits* B, int D,
                     const double* n_re, const double* n_im, double noise_bound, double* sums,
                     const cull_sample* sample, cull_stats* stats)
{
    static_assert(V::width == 4, "the lane groups are of four or eight lanes");
    if (cull_lanes_for_draws(D) == 2 * V::width)
        return cull_groups<pair_lanes<V>, pair_exp<V, E>, K>(X, S, B, D, n_re, n_im, noise_bound, sums, sample, stats);
    return cull_groups<V, E, K>(X, S, B, D, n_re, n_im, noise_bound, sums, sample, stats);
}

template <class V, class E>
bool mc_cull_sums(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                  double noise_bound, double* sums, const cull_sample* sample, cull_stats* stats)
{
    return draws_cull_sums<V, E, walk_sums::monte_carlo>(X, S, nullptr, D, n_re, n_im, noise_bound, sums, sample,
                                                         stats);
}

// The moments' walks of lanes V with the exp E: unit weights.
template <class V, class E>
bool moments_cull_groups(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                         double noise_bound, double* sums, const cull_sample* sample, cull_stats* stats,
                         const cull_moment_input& moments)
{
    return with_fixed_dimensions(S.Mp, [&](auto Mc) {
        return cull_groups_for<V, E, decltype(Mc)::value, walk_sums::moments, unit_weights>(
            X, S, nullptr, D, n_re, n_im, noise_bound, sums, sample, stats, &moments);
    });
}

template <class V, class E>
bool moments_cull_sums(const cull_index& X, const packed_table& S, const packed_table& Xc, int D,
                       const double* n_re, const double* n_im, double d0, double noise_bound, double* sums,
                       const cull_sample* sample, cull_stats* stats)
{
    static_assert(V::width == 4, "the lane groups are of four or eight lanes");
    const cull_moment_input moments = {&Xc, d0};
    if (cull_lanes_for_draws(D) == 2 * V::width)
        return moments_cull_groups<pair_lanes<V>, pair_exp<V, moments_exp<E>>>(X, S, D, n_re, n_im, noise_bound,
                                                                              sums, sample, stats, moments);
    return moments_cull_groups<V, moments_exp<E>>(X, S, D, n_re, n_im, noise_bound, sums, sample, stats, moments);
}

template <class V, class E>
bool gmi_cull_sums(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
                   const double* n_im, double noise_bound, double* sums, const cull_sample* sample, cull_stats* stats)
{
    return draws_cull_sums<V, E, walk_sums::bit_metric>(X, S, &B, D, n_re, n_im, noise_bound, sums, sample, stats);
}

// cull_bound_lanes consecutive rows (two of V's groups) a walk group.
template <class V, class E>
bool bound_cull_sums(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                     cull_stats* stats)
{
    static_assert(pair_lanes<V>::width == cull_bound_lanes, "a bound group is two of V's");
    return cull_groups<pair_lanes<V>, pair_exp<V, E>, walk_sums::bound>(X, S, nullptr, 1, nullptr, nullptr, 0.0,
                                                                              sums, sample, stats);
}
} // namespace
