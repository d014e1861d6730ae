// The one row-sum engine of both fast kernels, over a lane type V and an
// exp E; included by one file per instruction set, with internal linkage.
//
// For every row i of the packed table it computes
//   sums[i] = sum_{j=0..L-1} exp(a_ij)
// in increasing j from +0, where a_ij is the policy's argument, formed as the
// plain kernels form it: -d_ij for the Monte Carlo kernel, with
// d_ij = sum_k |(S_i[k] - S_j[k]) + n_k|^2, and -0.5 * d_ij for the bound,
// with d_ij = sum_k (di*di + dr*dr). The lanes are V::width consecutive rows:
// lane r holds row i0 + r, computes a with exactly the scalar operations and
// adds its own row's terms, so no sum is split or reordered. A term whose -a
// lies above the lane's skip threshold cannot change that row's sum
// (s + exp(a) == s): such a lane adds +0 in its place, which leaves the sum
// as it is, and where every lane's term is such, no exponential is taken.
// The threshold of a lane is refreshed from its sum every refresh_every terms
// (the bound) or every column block (Monte Carlo); the sums only grow, so an
// older threshold stays valid.
#pragma once

#include "always_inline.h"
#include "packed_table.h"
#include "skip_threshold.h"

#include <cstddef>
#include <type_traits>

namespace {

constexpr int refresh_every = 16;

// The rows i0 .. i0 + V::width - 1 of the table, held in registers across
// the columns when the receive dimension count Mc is fixed.
template <class V, int Mc>
struct lane_rows {
    typename V::reg re[Mc > 0 ? Mc : 1], im[Mc > 0 ? Mc : 1];
    lane_rows(const packed_table& S, int i0)
    {
        for (int k = 0; k < Mc; ++k) {
            re[k] = V::load(S.re + static_cast<std::ptrdiff_t>(k) * S.Lp + i0);
            im[k] = V::load(S.im + static_cast<std::ptrdiff_t>(k) * S.Lp + i0);
        }
    }
    typename V::reg row_re(const packed_table& S, int i0, int k) const
    {
        return Mc > 0 ? re[k] : V::load(S.re + static_cast<std::ptrdiff_t>(k) * S.Lp + i0);
    }
    typename V::reg row_im(const packed_table& S, int i0, int k) const
    {
        return Mc > 0 ? im[k] : V::load(S.im + static_cast<std::ptrdiff_t>(k) * S.Lp + i0);
    }
};

// Column j's values in lanes, broadcast where they are read.
template <class V>
struct table_column {
    const packed_table& S;
    int j;
    typename V::reg re(int k) const { return V::set1(S.re[static_cast<std::ptrdiff_t>(k) * S.Lp + j]); }
    typename V::reg im(int k) const { return V::set1(S.im[static_cast<std::ptrdiff_t>(k) * S.Lp + j]); }
};

// The columns of a Monte Carlo block.
constexpr int column_block = 32;

// d = sum_k q_k over the receive dimensions, lanes across the rows from i0,
// with q_k = square(k, dr, di) of the table differences dr = S_i[k] - S_j[k],
// di likewise, for the column j that `column` gives; from k_begin on, the
// sum d of the dimensions before it carried in. The first dimension's q
// starts the sum, as +0 + q would: q, a sum of two squares, is never -0, and
// a NaN q passes unchanged.
template <class V, int Mc, class Column, class Square>
SORVANE_ALWAYS_INLINE typename V::reg distance(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                               const Column& column, const Square& square, int k_begin = 0,
                                               typename V::reg d = V::zero())
{
    const int Mp = Mc > 0 ? Mc : S.Mp;
    // Unrolled, so that a fixed Mc keeps the rows in registers.
#if defined(__clang__)
#pragma unroll 8
#elif defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (int k = k_begin; k < Mp; ++k) {
        const typename V::reg dr = V::sub(rows.row_re(S, i0, k), column.re(k));
        const typename V::reg di = V::sub(rows.row_im(S, i0, k), column.im(k));
        const typename V::reg q = square(k, dr, di);
        d = k == 0 ? q : V::add(d, q);
    }
    return d;
}

// The table differences S_i[k] - S_j[k] of the rows i0 .. i0 + V::width - 1
// and the columns j0 .. j0 + n - 1 of a block, for every receive dimension:
// formed once and read by every draw, where the dimension count Mc is fixed.
template <class V, int Mc>
struct difference_block {
    typename V::reg re[column_block][Mc > 0 ? Mc : 1], im[column_block][Mc > 0 ? Mc : 1];
    void fill(const packed_table& S, int i0, int j0, int n)
    {
        const lane_rows<V, Mc> rows(S, i0);
        for (int q = 0; q < n; ++q)
#if defined(__clang__)
#pragma unroll 8
#elif defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int k = 0; k < Mc; ++k) {
                re[q][k] = V::sub(rows.re[k], V::set1(S.re[static_cast<std::ptrdiff_t>(k) * S.Lp + j0 + q]));
                im[q][k] = V::sub(rows.im[k], V::set1(S.im[static_cast<std::ptrdiff_t>(k) * S.Lp + j0 + q]));
            }
    }
    typename V::reg dr(int q, int k) const { return re[q][k]; }
    typename V::reg di(int q, int k) const { return im[q][k]; }
};

// Any dimension count: the differences formed where they are read.
template <class V>
struct difference_block<V, 0> {
    const packed_table* S = nullptr;
    int i0 = 0, j0 = 0;
    void fill(const packed_table& table, int rows, int columns, int)
    {
        S = &table;
        i0 = rows;
        j0 = columns;
    }
    typename V::reg dr(int q, int k) const
    {
        const double* re = S->re + static_cast<std::ptrdiff_t>(k) * S->Lp;
        return V::sub(V::load(re + i0), V::set1(re[j0 + q]));
    }
    typename V::reg di(int q, int k) const
    {
        const double* im = S->im + static_cast<std::ptrdiff_t>(k) * S->Lp;
        return V::sub(V::load(im + i0), V::set1(im[j0 + q]));
    }
};

// The Monte Carlo argument -d_ij of one draw: the noise added to each
// difference, then the two squares added to each other, and the squares
// added over the dimensions in increasing k. The noise is broadcast into
// lanes once where Mc is fixed. As for the bound, the first dimension's
// square q_0 bounds the argument: -d_ij <= -q_0.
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
    SORVANE_ALWAYS_INLINE reg square(const Diff& diff, int q, int k) const
    {
        const reg x = V::add(diff.dr(q, k), Mc > 0 ? nr[k] : V::set1(n_re[k]));
        const reg y = V::add(diff.di(q, k), Mc > 0 ? ni[k] : V::set1(n_im[k]));
        return V::add(V::mul(x, x), V::mul(y, y));
    }
    // q_0 starts the sum, as +0 + q_0 would: a sum of two squares is never
    // -0, and a NaN passes unchanged. Without dimensions the sum is +0.
    template <class Diff>
    SORVANE_ALWAYS_INLINE reg first(const Diff& diff, int q) const
    {
        return Mc == 0 && Mp == 0 ? V::zero() : square(diff, q, 0);
    }
    // d_ij from q_0.
    template <class Diff>
    SORVANE_ALWAYS_INLINE reg rest(const Diff& diff, int q, reg d) const
    {
        const int dims = Mc > 0 ? Mc : Mp;
#if defined(__clang__)
#pragma unroll 8
#elif defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (int k = 1; k < dims; ++k)
            d = V::add(d, square(diff, q, k));
        return d;
    }
};

// The bound's argument -0.5 * d_ij, with di*di + dr*dr in each dimension: a
// product, which keeps a NaN's sign where a negation would flip it. The
// first dimension's square alone, q_0, bounds it: every q_k is >= 0, and
// rounding is monotonic, so d_ij >= q_0 and -0.5 * d_ij <= -0.5 * q_0.
struct bound_policy {
    template <class V>
    struct square {
        SORVANE_ALWAYS_INLINE typename V::reg operator()(int, typename V::reg dr, typename V::reg di) const
        {
            return V::add(V::mul(di, di), V::mul(dr, dr));
        }
    };
    template <class V, int Mc, class Column>
    SORVANE_ALWAYS_INLINE typename V::reg first(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                                const Column& column) const
    {
        const typename V::reg dr = V::sub(rows.row_re(S, i0, 0), column.re(0));
        const typename V::reg di = V::sub(rows.row_im(S, i0, 0), column.im(0));
        return square<V>()(0, dr, di);
    }
    // d_ij, from q_0 or from the start.
    template <class V, int Mc, class Column>
    SORVANE_ALWAYS_INLINE typename V::reg rest(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                               const Column& column, typename V::reg q0) const
    {
        return distance<V, Mc>(S, rows, i0, column, square<V>(), 1, q0);
    }
    template <class V, int Mc, class Column>
    SORVANE_ALWAYS_INLINE typename V::reg distance_of(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                                      const Column& column) const
    {
        return distance<V, Mc>(S, rows, i0, column, square<V>());
    }
    template <class V, int Mc, class Column>
    SORVANE_ALWAYS_INLINE typename V::reg argument(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                                   const Column& column) const
    {
        return V::mul(V::set1(-0.5), distance_of(S, rows, i0, column));
    }
};

// Minus the skip threshold of each lane's sum: skip_threshold's arithmetic,
// lane by lane (1077 - max(b, 1) is an exact small integer either way).
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_limits(typename V::reg s)
{
    const typename V::reg b = V::max(V::exponent_field(s), V::set1(1.0));
    return V::neg(V::add(V::mul(V::sub(V::set1(1077.0), b), V::set1(0.6931471805599453)), V::set1(1.0)));
}

// One lane group's step at column j: adds exp(a) to s in the lanes whose
// term may change their sum.
template <class V, class E>
SORVANE_ALWAYS_INLINE typename V::reg add_terms(typename V::reg s, typename V::reg a, typename V::reg limit)
{
    // exp(-1) stands in for the lanes whose term is replaced by +0: an
    // argument on the vector exp's main path.
    const typename V::reg skip = V::above(limit, a);   // -a above the threshold; false for NaN
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return s;
    if (skipped == 0)
        return V::add(s, E::exp(a));
    const typename V::reg t = E::exp(V::blend(a, V::set1(-1.0), skip));
    return V::add(s, V::blend(t, V::zero(), skip));
}

// add_terms of the distances d themselves, a = -d, where every lane's
// limit lies above -512 and no distance is NaN: a term that is taken then
// has 0 <= d <= -limit < 512, on the exp lanes' main path; the other lanes
// take exp(-1) in its place (so that no lane computes on an infinity),
// replaced by +0. threshold = -limit: -d < limit exactly when d > -limit.
template <class V, class E>
SORVANE_ALWAYS_INLINE typename V::reg add_terms_in_range(typename V::reg s, typename V::reg d,
                                                         typename V::reg threshold)
{
    const typename V::reg skip = V::above(d, threshold);
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return s;
    if (skipped == 0)
        return V::add(s, E::exp_minus_in_range(d));
    return V::add(s, V::blend(E::exp_minus_in_range(V::blend(d, V::set1(1.0), skip)), V::zero(), skip));
}

// The Monte Carlo sums of D draws: columns in blocks of column_block; for
// each block and group of V::width rows, the table differences are formed
// once, and every draw in turn takes its terms from them. Each draw's row
// sums and skip limits wait in sums and limits (D rows of S.Lp) from one
// block to the next. Row i of every draw still adds its terms in increasing
// j, from +0.
template <class V, class E, int Mc>
void mc_sums_for(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums, double* limits)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    constexpr int W = V::width;
    difference_block<V, Mc> diff;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(D) * S.Lp; ++i) {
        sums[i] = 0.0;
        limits[i] = -skip_threshold(0.0);
    }
    // With four or more dimensions, a first look at one of them; not where a
    // later dimension could make a distance NaN, which must reach the sums.
    const bool early = Mc >= 4 && S.finite;
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        for (int i0 = 0; i0 < L; i0 += W) {
            diff.fill(S, i0, j0, n);
            for (int t = 0; t < D; ++t) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(t) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(t) * Mp, Mp);
                double* const sums_t = sums + static_cast<std::ptrdiff_t>(t) * S.Lp;
                double* const limits_t = limits + static_cast<std::ptrdiff_t>(t) * S.Lp;
                reg s = V::load(sums_t + i0);
                const reg limit = V::load(limits_t + i0);
                // In range (below), the terms are taken from the distances
                // d against -limit; else from the arguments -d against limit.
                const auto columns = [&](auto in_range) SORVANE_LAMBDA_INLINE {
                    constexpr bool R = decltype(in_range)::value;
                    const reg threshold = V::neg(limit);
                    // Column q's distance, or argument, into a; false where
                    // the first dimension alone puts every lane's term past
                    // its limit (q_0 > -limit exactly when -q_0 < limit), so
                    // that the others are not needed.
                    const auto argument_of = [&](int q, reg& a) SORVANE_LAMBDA_INLINE {
                        const reg q0 = policy.first(diff, q);
                        if (early && V::mask(V::above(q0, threshold)) == V::all_lanes)
                            return false;
                        a = R ? policy.rest(diff, q, q0) : V::neg(policy.rest(diff, q, q0));
                        return true;
                    };
                    const auto add = [&](reg a) SORVANE_LAMBDA_INLINE {
                        s = R ? add_terms_in_range<V, E>(s, a, threshold) : add_terms<V, E>(s, a, limit);
                    };
                    // Software-pipelined: the next column's argument is
                    // formed before this column's term is taken, so that the
                    // two chains of dependent operations overlap.
                    reg a = V::zero(), a_next = V::zero();
                    bool needed = argument_of(0, a);
                    for (int q = 0; q + 1 < n; ++q) {
                        const bool needed_next = argument_of(q + 1, a_next);
                        if (needed)
                            add(a);
                        a = a_next;
                        needed = needed_next;
                    }
                    if (needed)
                        add(a);
                };
                // On a finite table no argument is NaN (see packed_table).
                if (S.finite && V::mask(V::above(limit, V::set1(-512.0))) == V::all_lanes)
                    columns(std::true_type());
                else
                    columns(std::false_type());
                V::store(sums_t + i0, s);
                V::store(limits_t + i0, lane_limits<V>(s));
            }
        }
    }
}

// The bound's sums, with each exponential serving two rows: d_rc = d_cr bit
// for bit (the differences only change sign) for every finite or infinite
// pair, so the term of (r, c), c < r, is taken once and added to row r and
// to row c. Rows are taken in blocks (R, C), C <= R, in the order R = 0, 1,
// ... and C = 0..R within R; inside a block, groups of 2 V::width rows r of R
// in increasing order, each over the columns c of C in increasing order (in
// the diagonal block C = R, up to the group's first row, then the group's own
// columns without sharing). Row r takes the term at column c as one of its
// lanes; row c takes the same term at column r, after all its columns below
// r, the group's rows one after the other. So every row receives its terms
// in increasing column order. A lane's term is taken where it may
// change either row's sum; a NaN term (whose sign can depend on the order of
// the differences) is taken again for row c in row c's own order.
constexpr int row_block = 256;

// The term exp(-0.5 * d_rc), in the plain kernel's order.
inline double bound_term(const packed_table& S, int r, int c)
{
    double d = 0.0;
    for (int k = 0; k < S.Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double dr = re[r] - re[c];
        const double di = im[r] - im[c];
        d = d + (di * di + dr * dr);
    }
    return std::exp(-0.5 * d);
}

// The bound's skip tests are made on the distances: with t a row's skip
// threshold and T = 2 t (exact), -0.5 * d < -t exactly when d > T, for d
// normal (-0.5 * d is then exact); for a smaller d neither holds (t >= 1).
// A NaN d passes neither.
template <class V>
SORVANE_ALWAYS_INLINE typename V::reg lane_distance_thresholds(typename V::reg s)
{
    return V::mul(V::set1(-2.0), lane_limits<V>(s));
}
inline double distance_threshold(double s) { return 2.0 * skip_threshold(s); }

// One lane group's step at column c, from the distances d: adds each lane's
// term exp(-0.5 * d) to its row's sum s and leaves the terms in t (+0 for a
// term that can change neither row). T_rows and T_c are the rows' and
// column c's distance thresholds. Returns whether any term was taken. In
// range, no taken argument lies outside [-512, 0] or is NaN; as in
// add_terms, the other lanes take exp(-1) in their place.
template <class V, class E, bool InRange>
SORVANE_ALWAYS_INLINE int shared_terms(typename V::reg& s, typename V::reg d, typename V::reg T_rows, double T_c,
                                       typename V::reg& t)
{
    const typename V::reg skip = V::above(d, V::max(T_rows, V::set1(T_c)));
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes) {
        t = V::zero();
        return 0;
    }
    const typename V::reg a = V::mul(V::set1(-0.5), d);
    if (InRange)
        t = skipped == 0 ? E::exp_in_range(a)
                         : V::blend(E::exp_in_range(V::blend(a, V::set1(-1.0), skip)), V::zero(), skip);
    else
        t = skipped == 0 ? E::exp(a) : V::blend(E::exp(V::blend(a, V::set1(-1.0), skip)), V::zero(), skip);
    s = V::add(s, t);
    return 1;
}

// Whether no lane of the sums s0, s1 is NaN. The terms lie in [0, 1] or are
// NaN, so a sum is NaN exactly when a NaN term has reached it.
template <class V>
SORVANE_ALWAYS_INLINE bool no_nan(typename V::reg s0, typename V::reg s1)
{
    const typename V::reg below = V::set1(-1.0);
    return (V::mask(V::above(s0, below)) & V::mask(V::above(s1, below))) == V::all_lanes;
}

// inner and limit hold S.Lp doubles; limit[c] is a valid (possibly larger
// than necessary) distance threshold of row c's current sum. The columns
// go in blocks of V::width: the terms of a block, lanes across the group's
// rows, are transposed into lanes across the block's columns, and each
// column's sum adds the group's rows in increasing order, V::width columns
// at once. A +0 in place of a term leaves a sum (never -0) as it is.
template <class V, class E, int Mc>
void bound_sums_for(const packed_table& S, double* inner, double* limit)
{
    using reg = typename V::reg;
    const int L = S.L;
    constexpr int W = V::width;
    static_assert(W == 4, "the column blocks transpose 4 x 4");
    const bound_policy policy;
    // With four or more dimensions, a first look at one of them; not where a
    // later dimension could make a distance NaN, which must reach the sums.
    const bool early = (Mc > 0 ? Mc : S.Mp) >= 4 && S.finite;
    alignas(32) double terms[2 * W];
    for (int r = 0; r < S.Lp; ++r) {
        inner[r] = 0.0;
        limit[r] = distance_threshold(0.0);
    }
    for (int R0 = 0; R0 < L; R0 += row_block) {
        const int R_end = R0 + row_block < L ? R0 + row_block : L;
        for (int C0 = 0; C0 <= R0; C0 += row_block) {
            const bool diagonal = C0 == R0;
            for (int g = R0; g < R_end; g += 2 * W) {
                const lane_rows<V, Mc> rows0(S, g), rows1(S, g + W);
                reg s0 = V::load(inner + g), s1 = V::load(inner + g + W);
                // Padded rows (past L) share nothing.
                const int lanes = L - g < 2 * W ? L - g : 2 * W;
                // A multiple of 2 V::width: g, or a full block below R0.
                const int c_end = diagonal ? g : C0 + row_block;
                for (int c0 = C0; c0 < c_end; c0 += refresh_every) {
                    const reg T0 = lane_distance_thresholds<V>(s0), T1 = lane_distance_thresholds<V>(s1);
                    const int c_stop = c0 + refresh_every < c_end ? c0 + refresh_every : c_end;
                    // On a finite table, with every threshold at most 1024, a
                    // taken term's argument -0.5 * d lies in [-512, 0].
                    bool in_range = S.finite &&
                                    V::mask(V::above(V::max(T0, T1), V::set1(1024.0))) == 0;
                    for (int c = c0; c < c_stop && in_range; ++c)
                        in_range = limit[c] <= 1024.0;
                    const auto chunk = [&](auto range) SORVANE_LAMBDA_INLINE {
                        constexpr bool R = decltype(range)::value;
                        for (int cb = c0; cb < c_stop; cb += W) {
                            reg t0[W], t1[W];
                            int taken = 0;
                            for (int q = 0; q < W; ++q) {
                                const table_column<V> column{S, cb + q};
                                const double T_c = limit[cb + q];
                                if (!early) {
                                    taken |= shared_terms<V, E, R>(s0, policy.distance_of(S, rows0, g, column), T0, T_c,
                                                                   t0[q]);
                                    taken |= shared_terms<V, E, R>(s1, policy.distance_of(S, rows1, g + W, column), T1,
                                                                   T_c, t1[q]);
                                    continue;
                                }
                                // Where the first dimension alone puts every term of
                                // both groups past its thresholds, the others are not
                                // needed.
                                const reg q0 = policy.first(S, rows0, g, column);
                                const reg q1 = policy.first(S, rows1, g + W, column);
                                const reg Tc = V::set1(T_c);
                                if ((V::mask(V::above(q0, V::max(T0, Tc))) & V::mask(V::above(q1, V::max(T1, Tc)))) ==
                                    V::all_lanes) {
                                    t0[q] = t1[q] = V::zero();
                                    continue;
                                }
                                taken |= shared_terms<V, E, R>(s0, policy.rest(S, rows0, g, column, q0), T0, T_c,
                                                               t0[q]);
                                taken |= shared_terms<V, E, R>(s1, policy.rest(S, rows1, g + W, column, q1), T1, T_c,
                                                               t1[q]);
                            }
                            if (taken == 0)
                                continue;
                            // Where no sum of the group is NaN, no term of the block is.
                            if (no_nan<V>(s0, s1)) {
                                V::transpose(t0[0], t0[1], t0[2], t0[3]);
                                V::transpose(t1[0], t1[1], t1[2], t1[3]);
                                reg sc = V::load(inner + cb);
                                if (lanes == 2 * W) {
                                    for (int k = 0; k < W; ++k)
                                        sc = V::add(sc, t0[k]);
                                    for (int k = 0; k < W; ++k)
                                        sc = V::add(sc, t1[k]);
                                } else {
                                    for (int k = 0; k < lanes; ++k)
                                        sc = V::add(sc, k < W ? t0[k] : t1[k - W]);
                                }
                                V::store(inner + cb, sc);
                                V::store(limit + cb, lane_distance_thresholds<V>(sc));
                                continue;
                            }
                            for (int q = 0; q < W; ++q) {
                                // Row c's term, from row c's own differences where it is NaN.
                                const int c = cb + q;
                                V::store(terms, t0[q]);
                                V::store(terms + W, t1[q]);
                                double sc = inner[c];
                                for (int k = 0; k < lanes; ++k) {
                                    const double t = terms[k];
                                    sc = sc + (t == t ? t : bound_term(S, c, g + k));
                                }
                                inner[c] = sc;
                                limit[c] = distance_threshold(sc);
                            }
                        }
                    };
                    if (in_range)
                        chunk(std::true_type());
                    else
                        chunk(std::false_type());
                }
                if (diagonal) {
                    // The group's own columns, each row over all of them in
                    // its own lanes and its own order of differences: no term
                    // is shared there.
                    const reg limit0 = lane_limits<V>(s0), limit1 = lane_limits<V>(s1);
                    const int c_last = g + 2 * W < L ? g + 2 * W : L;
                    for (int c = g; c < c_last; ++c) {
                        s0 = add_terms<V, E>(s0, policy.argument(S, rows0, g, table_column<V>{S, c}), limit0);
                        s1 = add_terms<V, E>(s1, policy.argument(S, rows1, g + W, table_column<V>{S, c}), limit1);
                    }
                }
                V::store(inner + g, s0);
                V::store(inner + g + W, s1);
                V::store(limit + g, lane_distance_thresholds<V>(s0));
                V::store(limit + g + W, lane_distance_thresholds<V>(s1));
            }
        }
    }
}

template <class V, class E>
void bound_sums(const packed_table& S, double* inner, double* limit)
{
    switch (S.Mp) {
    case 1: bound_sums_for<V, E, 1>(S, inner, limit); break;
    case 2: bound_sums_for<V, E, 2>(S, inner, limit); break;
    case 4: bound_sums_for<V, E, 4>(S, inner, limit); break;
    default: bound_sums_for<V, E, 0>(S, inner, limit); break;
    }
}

// sums and limits hold D * S.Lp doubles; the padded rows' sums are of no use.
template <class V, class E>
void mc_sums(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums, double* limits)
{
    switch (S.Mp) {
    case 1: mc_sums_for<V, E, 1>(S, D, n_re, n_im, sums, limits); break;
    case 2: mc_sums_for<V, E, 2>(S, D, n_re, n_im, sums, limits); break;
    case 4: mc_sums_for<V, E, 4>(S, D, n_re, n_im, sums, limits); break;
    default: mc_sums_for<V, E, 0>(S, D, n_re, n_im, sums, limits); break;
    }
}

// The platform's scalar exp in every lane.
template <class V>
struct scalar_exp {
    static typename V::reg exp(typename V::reg x)
    {
        alignas(32) double lanes[V::width];
        V::store(lanes, x);
        for (int r = 0; r < V::width; ++r)
            lanes[r] = std::exp(lanes[r]);
        return V::load(lanes);
    }
    static typename V::reg exp_minus_in_range(typename V::reg d) { return exp(V::neg(d)); }
    static typename V::reg exp_in_range(typename V::reg x) { return exp(x); }
};

} // namespace
