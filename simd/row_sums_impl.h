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
// (s + exp(a) == s): such a lane adds +0 in its place,
// which leaves the sum as it is, and where every lane's term is such, no
// exponential is taken. The threshold of a lane is refreshed from its sum
// every refresh_every terms; the sums only grow, so an older threshold stays
// valid.
#pragma once

#include "packed_table.h"
#include "skip_threshold.h"

#include <cstddef>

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

// d = sum_k q_k over the receive dimensions, lanes across the rows from i0,
// with q_k = square(k, dr, di) of the table differences dr = S_i[k] - S_j[k],
// di likewise. The first dimension's q starts the sum, as +0 + q would: q, a
// sum of two squares, is never -0, and a NaN q passes unchanged.
template <class V, int Mc, class Square>
inline typename V::reg distance(const packed_table& S, const lane_rows<V, Mc>& rows, int i0, int j,
                                const Square& square)
{
    const int Mp = Mc > 0 ? Mc : S.Mp;
    typename V::reg d = V::zero();
    for (int k = 0; k < Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const typename V::reg dr = V::sub(rows.row_re(S, i0, k), V::set1(re[j]));
        const typename V::reg di = V::sub(rows.row_im(S, i0, k), V::set1(im[j]));
        const typename V::reg q = square(k, dr, di);
        d = k == 0 ? q : V::add(d, q);
    }
    return d;
}

// The Monte Carlo argument -d_ij: the noise added to each difference, then
// the two squares added to each other.
struct mc_policy {
    const double* n_re;
    const double* n_im;
    template <class V, int Mc>
    typename V::reg argument(const packed_table& S, const lane_rows<V, Mc>& rows, int i0, int j) const
    {
        using reg = typename V::reg;
        return V::neg(distance<V, Mc>(S, rows, i0, j, [this](int k, reg dr, reg di) {
            const reg x = V::add(dr, V::set1(n_re[k]));
            const reg y = V::add(di, V::set1(n_im[k]));
            return V::add(V::mul(x, x), V::mul(y, y));
        }));
    }
};

// The bound's argument -0.5 * d_ij, with di*di + dr*dr in each dimension: a
// product, which keeps a NaN's sign where a negation would flip it.
struct bound_policy {
    template <class V, int Mc>
    typename V::reg argument(const packed_table& S, const lane_rows<V, Mc>& rows, int i0, int j) const
    {
        using reg = typename V::reg;
        const reg d = distance<V, Mc>(S, rows, i0, j, [](int, reg dr, reg di) {
            return V::add(V::mul(di, di), V::mul(dr, dr));
        });
        return V::mul(V::set1(-0.5), d);
    }
};

// Minus the skip threshold of each lane's sum.
template <class V>
typename V::reg lane_limits(typename V::reg s)
{
    alignas(32) double lanes[V::width];
    V::store(lanes, s);
    for (int r = 0; r < V::width; ++r)
        lanes[r] = -skip_threshold(lanes[r]);
    return V::load(lanes);
}

// One lane group's step at column j: adds exp(a) to s in the lanes whose
// term may change their sum.
template <class V, class E>
inline typename V::reg add_terms(typename V::reg s, typename V::reg a, typename V::reg limit)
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

// Two groups of V::width rows at a time, from i0 and i0 + V::width: their
// terms are independent, which keeps the exp units busy while each group's
// sum waits for its last addition.
template <class V, class E, int Mc, class Policy>
void row_sums_for(const packed_table& S, const Policy& policy, double* sums)
{
    const int L = S.L;
    constexpr int W = V::width;
    for (int i0 = 0; i0 < L; i0 += 2 * W) {
        const lane_rows<V, Mc> rows0(S, i0), rows1(S, i0 + W);
        typename V::reg s0 = V::zero(), s1 = V::zero();
        typename V::reg limit0 = V::set1(-skip_threshold(0.0)), limit1 = limit0;
        for (int j0 = 0; j0 < L; j0 += refresh_every) {
            if (j0 > 0) {
                limit0 = lane_limits<V>(s0);
                limit1 = lane_limits<V>(s1);
            }
            const int j_end = j0 + refresh_every < L ? j0 + refresh_every : L;
            for (int j = j0; j < j_end; ++j) {
                s0 = add_terms<V, E>(s0, policy.template argument<V, Mc>(S, rows0, i0, j), limit0);
                s1 = add_terms<V, E>(s1, policy.template argument<V, Mc>(S, rows1, i0 + W, j), limit1);
            }
        }
        V::store(sums + i0, s0);
        V::store(sums + i0 + W, s1);
    }
}

// The bound's sums, with each exponential serving two rows: d_rc = d_cr bit
// for bit (the differences only change sign) for every finite or infinite
// pair, so the term of (r, c), c < r, is taken once and added to row r and
// to row c. Rows are taken in blocks (R, C), C <= R, in the order R = 0, 1,
// ... and C = 0..R within R; inside a block, groups of 2 V::width rows r of R
// in increasing order, each over the columns c of C in increasing order (in
// the diagonal block C = R, up to the group's first row; the triangle within
// the group follows in scalar form). Row r takes the term at column c as one
// of its lanes; row c takes the same term at column r, after all its columns
// below r, the group's rows one after the other. So every row receives its
// terms in increasing column order. A lane's term is taken where it may
// change either row's sum; a NaN term (whose sign can depend on the order of
// the differences) is taken again for row c in row c's own order.
constexpr int row_block = 256;

// The argument -0.5 * d_rc and the term exp(-0.5 * d_rc), in the plain
// kernel's order.
inline double bound_argument(const packed_table& S, int r, int c)
{
    double d = 0.0;
    for (int k = 0; k < S.Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double dr = re[r] - re[c];
        const double di = im[r] - im[c];
        d = d + (di * di + dr * dr);
    }
    return -0.5 * d;
}

inline double bound_term(const packed_table& S, int r, int c) { return std::exp(bound_argument(S, r, c)); }

// One lane group's step at column c: adds each lane's term to its row's sum
// s and stores the terms in `terms` (+0 for a term that can change neither
// row). Returns 0 where no term was taken, 1 where terms were, 2 where one of
// them is NaN.
template <class V, class E>
inline int shared_terms(typename V::reg& s, typename V::reg a, typename V::reg limit_rows, double limit_c,
                        double* terms)
{
    const typename V::reg skip = V::bit_and(V::above(limit_rows, a), V::above(V::set1(limit_c), a));
    const int skipped = V::mask(skip);
    if (skipped == V::all_lanes)
        return 0;
    const typename V::reg t =
        skipped == 0 ? E::exp(a) : V::blend(E::exp(V::blend(a, V::set1(-1.0), skip)), V::zero(), skip);
    s = V::add(s, t);
    V::store(terms, t);
    // t > -1 is false only for NaN.
    return V::mask(V::above(t, V::set1(-1.0))) == V::all_lanes ? 1 : 2;
}

// inner and limit hold S.Lp doubles; limit[c] is minus a valid (possibly
// larger than necessary) skip threshold of row c's current sum.
template <class V, class E, int Mc>
void bound_sums_for(const packed_table& S, double* inner, double* limit)
{
    const int L = S.L;
    constexpr int W = V::width;
    const bound_policy policy;
    alignas(32) double terms[2 * W];
    for (int r = 0; r < S.Lp; ++r) {
        inner[r] = 0.0;
        limit[r] = -skip_threshold(0.0);
    }
    const auto set_row = [&](int r, double sum) {
        inner[r] = sum;
        limit[r] = -skip_threshold(sum);
    };
    for (int R0 = 0; R0 < L; R0 += row_block) {
        const int R_end = R0 + row_block < L ? R0 + row_block : L;
        for (int C0 = 0; C0 <= R0; C0 += row_block) {
            const bool diagonal = C0 == R0;
            for (int g = R0; g < R_end; g += 2 * W) {
                const lane_rows<V, Mc> rows0(S, g), rows1(S, g + W);
                typename V::reg s0 = V::load(inner + g), s1 = V::load(inner + g + W);
                const int c_end = diagonal ? g : (C0 + row_block < L ? C0 + row_block : L);
                for (int c0 = C0; c0 < c_end; c0 += refresh_every) {
                    const typename V::reg limit0 = lane_limits<V>(s0), limit1 = lane_limits<V>(s1);
                    const int c_stop = c0 + refresh_every < c_end ? c0 + refresh_every : c_end;
                    for (int c = c0; c < c_stop; ++c) {
                        const double limit_c = limit[c];
                        const int taken0 = shared_terms<V, E>(s0, policy.template argument<V, Mc>(S, rows0, g, c),
                                                              limit0, limit_c, terms);
                        const int taken1 = shared_terms<V, E>(s1, policy.template argument<V, Mc>(S, rows1, g + W, c),
                                                              limit1, limit_c, terms + W);
                        if (taken0 == 0 && taken1 == 0)
                            continue;
                        double sc = inner[c];
                        if (taken0 == 1 && taken1 == 1 && g + 2 * W <= L) {
                            // The common case: every lane's term, none NaN.
                            for (int k = 0; k < 2 * W; ++k)
                                sc = sc + terms[k];
                            set_row(c, sc);
                            continue;
                        }
                        // Padded rows (past L) share nothing.
                        const int lanes = L - g < 2 * W ? L - g : 2 * W;
                        const int first = taken0 ? 0 : W;
                        const int last = taken1 ? lanes : (lanes < W ? lanes : W);
                        if (taken0 != 2 && taken1 != 2) {
                            for (int k = first; k < last; ++k)
                                sc = sc + terms[k];
                        } else {
                            for (int k = first; k < last; ++k) {
                                // Row c's term, from row c's own differences where it is NaN.
                                const double t = terms[k];
                                sc = sc + (t == t ? t : bound_term(S, c, g + k));
                            }
                        }
                        set_row(c, sc);
                    }
                }
                V::store(inner + g, s0);
                V::store(inner + g + W, s1);
                for (int r = g; r < g + 2 * W; ++r)
                    limit[r] = -skip_threshold(inner[r]);
                if (!diagonal)
                    continue;
                // The triangle c <= r within the group, rows in increasing order;
                // a term that can change neither row is not taken.
                const int g_end = g + 2 * W < R_end ? g + 2 * W : R_end;
                for (int r = g; r < g_end; ++r) {
                    for (int c = g; c <= r; ++c) {
                        const double a = bound_argument(S, r, c);
                        if (c < r && a < limit[r] && a < limit[c])
                            continue;
                        const double t = std::exp(a);
                        set_row(r, inner[r] + t);
                        if (c < r)
                            set_row(c, inner[c] + (t == t ? t : bound_term(S, c, r)));
                    }
                }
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

// sums holds S.Lp doubles (a multiple of 2 V::width); the padded rows' sums
// are of no use.
template <class V, class E, class Policy>
void row_sums(const packed_table& S, const Policy& policy, double* sums)
{
    switch (S.Mp) {
    case 1: row_sums_for<V, E, 1>(S, policy, sums); break;
    case 2: row_sums_for<V, E, 2>(S, policy, sums); break;
    case 4: row_sums_for<V, E, 4>(S, policy, sums); break;
    default: row_sums_for<V, E, 0>(S, policy, sums); break;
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
};

} // namespace
