// The bound's policy of the row-sum engine:
//   inner[i] = sum_{j=0..L-1} exp(-0.5 * d_ij),  d_ij = sum_k (di*di + dr*dr),
// dr = Re S_i[k] - Re S_j[k], di likewise, with each exponential serving two
// rows: d_rc = d_cr bit for bit in round-to-nearest (the differences only
// change sign) for every finite or infinite pair, so the term of (r, c),
// c < r, is taken once and added to row r and to row c. With the table's
// priors (engine/term_weights.h) the sums are sum_j p_j * exp(-0.5 * d_ij):
// the shared exponential e goes to row r as p_c * e and to row c as
// p_r * e.
//
// Rows are taken in blocks (RB, CB), CB <= RB, in the order RB = 0, 1, ...
// and CB = 0..RB within RB; inside a block, groups of 2 V::width rows r of RB
// in increasing order, each over the columns c of CB in increasing order (in
// the diagonal block CB = RB, up to the group's first row, then the group's
// own columns without sharing). Row r takes the term at column c as one of
// its lanes; row c takes the same term at column r, after all its columns
// below r, the group's rows one after the other. So every row receives its
// terms in increasing column order. A lane's term is taken where it may
// change either row's sum.
//
// The skip tests are made on the distances: with t a row's skip threshold
// and its distance ceiling 2 t (exact), -0.5 * d < -t exactly when d > 2 t,
// for d normal (-0.5 * d is then exact); for a smaller d neither holds
// (t >= 1). A NaN d passes neither.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/rowsums/common.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int row_block = 256;
// Rows' distance ceilings are refreshed from their sums every this many columns.
constexpr int refresh_every = 16;
// The distance ceiling up to which every taken argument -0.5 * d lies on the
// exp lanes' main path.
constexpr double ceiling_in_range = 2.0 * exp_algorithm::main_path_bound;

// The bound's argument -0.5 * d_ij, with di*di + dr*dr in each dimension: a
// product, which keeps a NaN's sign where a negation would flip it. The
// first dimension's square alone, sq_0, bounds the distance: every square is
// >= 0, and rounding is monotonic, so d_ij >= sq_0.
struct bound_policy {
    template <class V>
    struct square {
        SORVANE_ALWAYS_INLINE typename V::reg operator()(typename V::reg dr, typename V::reg di) const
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
        return square<V>()(dr, di);
    }
    // d_ij from sq_0.
    template <class V, int Mc, class Column>
    SORVANE_ALWAYS_INLINE typename V::reg rest(const packed_table& S, const lane_rows<V, Mc>& rows, int i0,
                                               const Column& column, typename V::reg sq0) const
    {
        return distance<V, Mc>(S, rows, i0, column, square<V>(), 1, sq0);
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

// The distance ceilings 2 t of the lanes' sums, and of one sum.
template <class V, class Wt>
SORVANE_ALWAYS_INLINE typename V::reg lane_dist_ceilings(const Wt& w, typename V::reg s)
{
    return V::mul(V::set1(2.0), lane_skip_thresholds<V>(w, s));
}
template <class Wt>
inline double dist_ceiling(const Wt& w, double s)
{
    return 2.0 * skip_threshold(w, s);
}

// One lane group's step at column c, from the distances d: adds each lane's
// term exp(-0.5 * d), weighted by column c's, to its row's sum s and leaves
// the unweighted terms in `terms` (+0
// for a term that can change neither row). ceilings are the rows' distance
// ceilings, ceiling_c column c's. Returns whether any term was taken. In
// range, no taken argument lies outside [-main_path_bound, 0]. The skipped
// lanes take d = 2 in their place: -0.5 * 2 = -1, on the exp's main path.
template <class V, class E, bool InRange, class Wt>
SORVANE_ALWAYS_INLINE int shared_terms(const Wt& w, int c, typename V::reg& s, typename V::reg d,
                                       typename V::reg ceilings, double ceiling_c, typename V::reg& terms)
{
    const auto exp_of = [](typename V::reg x) SORVANE_LAMBDA_INLINE {
        const typename V::reg a = V::mul(V::set1(-0.5), x);
        return InRange ? E::exp_in_range(a) : E::exp(a);
    };
    if (!masked_terms<V>(d, V::above(d, V::max(ceilings, V::set1(ceiling_c))), 2.0, exp_of, terms)) {
        terms = V::zero();
        return 0;
    }
    s = V::add(s, weigh<V>(w, terms, c));
    return 1;
}

// The columns c = cg .. cg + V::width - 1 take the terms of the group's
// first `lanes` rows (terms0[w], terms1[w] hold column cg + w's terms, lanes
// across the rows g ..): each column's sum adds them in increasing row
// order, row r's weighted by r's, V::width columns at once after a
// transpose. A +0 in place of a term leaves a sum (never -0) as it is.
template <class V, class Wt>
SORVANE_ALWAYS_INLINE void add_to_columns(const Wt& wt, double* inner, double* ceilings, int lanes, int g, int cg,
                                          typename V::reg (&terms0)[V::width], typename V::reg (&terms1)[V::width])
{
    using reg = typename V::reg;
    constexpr int W = V::width;
    V::transpose(terms0[0], terms0[1], terms0[2], terms0[3]);
    V::transpose(terms1[0], terms1[1], terms1[2], terms1[3]);
    reg sc = V::load(inner + cg);
    if (lanes == 2 * W) {
        for (int w = 0; w < W; ++w)
            sc = V::add(sc, weigh<V>(wt, terms0[w], g + w));
        for (int w = 0; w < W; ++w)
            sc = V::add(sc, weigh<V>(wt, terms1[w], g + W + w));
    } else {
        for (int w = 0; w < lanes; ++w)
            sc = V::add(sc, weigh<V>(wt, w < W ? terms0[w] : terms1[w - W], g + w));
    }
    V::store(inner + cg, sc);
    V::store(ceilings + cg, lane_dist_ceilings<V>(wt, sc));
}

// The group's own columns g .. g + 2 V::width - 1 (those below L), each row
// over all of them in its own lanes and its own order of differences: no
// term is shared there.
template <class V, class E, int Mc, class Wt>
SORVANE_ALWAYS_INLINE void add_own_columns(const packed_table& S, const Wt& w, const lane_rows<V, Mc>& rows0,
                                           const lane_rows<V, Mc>& rows1, int g, typename V::reg& s0,
                                           typename V::reg& s1)
{
    constexpr int W = V::width;
    const bound_policy policy;
    const typename V::reg floor0 = lane_arg_floors<V>(w, s0), floor1 = lane_arg_floors<V>(w, s1);
    const int c_last = g + 2 * W < S.L ? g + 2 * W : S.L;
    for (int c = g; c < c_last; ++c) {
        s0 = add_terms<V, E>(w, s0, policy.argument(S, rows0, g, table_column<V>{S, c}), floor0, c);
        s1 = add_terms<V, E>(w, s1, policy.argument(S, rows1, g + W, table_column<V>{S, c}), floor1, c);
    }
}

// The rows g .. g + 2 V::width - 1 (two lane groups) of the bound's sums,
// held in registers across the columns they take.
template <class V, class E, int Mc, class Wt>
struct bound_group {
    using reg = typename V::reg;
    static constexpr int W = V::width;
    const packed_table& S;
    const Wt& wt;
    double* const inner;
    double* const ceilings;
    const int g;
    const int lanes;   // the rows below L: padded rows share nothing
    const bool first_look;
    const lane_rows<V, Mc> rows0, rows1;
    reg s0, s1;

    bound_group(const packed_table& table, const Wt& weights, double* sums, double* row_ceilings, int first_row)
        : S(table), wt(weights), inner(sums), ceilings(row_ceilings), g(first_row),
          lanes(table.L - first_row < 2 * W ? table.L - first_row : 2 * W),
          first_look(takes_first_look(Mc > 0 ? Mc : table.Mp)), rows0(table, first_row),
          rows1(table, first_row + W), s0(V::load(sums + first_row)), s1(V::load(sums + first_row + W))
    {
    }

    // The shared terms of the columns cg .. cg + W - 1, added to the group's
    // rows and to those columns' sums. Where the first dimension alone puts
    // every term of both lane groups past its ceilings, the others are not
    // needed.
    template <bool InRange>
    SORVANE_ALWAYS_INLINE void shared_column_group(int cg, reg ceil0, reg ceil1)
    {
        const bound_policy policy;
        reg terms0[W], terms1[W];
        int taken = 0;
        for (int w = 0; w < W; ++w) {
            const table_column<V> column{S, cg + w};
            const double ceiling_c = ceilings[cg + w];
            if (!first_look) {
                taken |= shared_terms<V, E, InRange>(wt, cg + w, s0, policy.distance_of(S, rows0, g, column), ceil0, ceiling_c,
                                                     terms0[w]);
                taken |= shared_terms<V, E, InRange>(wt, cg + w, s1, policy.distance_of(S, rows1, g + W, column), ceil1,
                                                     ceiling_c, terms1[w]);
                continue;
            }
            const reg sq0 = policy.first(S, rows0, g, column);
            const reg sq1 = policy.first(S, rows1, g + W, column);
            const reg cc = V::set1(ceiling_c);
            if ((V::mask(V::above(sq0, V::max(ceil0, cc))) & V::mask(V::above(sq1, V::max(ceil1, cc)))) ==
                V::all_lanes) {
                terms0[w] = terms1[w] = V::zero();
                continue;
            }
            taken |= shared_terms<V, E, InRange>(wt, cg + w, s0, policy.rest(S, rows0, g, column, sq0), ceil0, ceiling_c,
                                                 terms0[w]);
            taken |= shared_terms<V, E, InRange>(wt, cg + w, s1, policy.rest(S, rows1, g + W, column, sq1), ceil1, ceiling_c,
                                                 terms1[w]);
        }
        if (taken != 0)
            add_to_columns<V>(wt, inner, ceilings, lanes, g, cg, terms0, terms1);
    }

    // The shared columns [c_begin, c_end), c_end - c_begin a multiple of
    // 2 W, in chunks of refresh_every with the rows' ceilings refreshed at
    // each. With every ceiling of a chunk at most ceiling_in_range, a taken
    // term's argument -0.5 * d lies in [-main_path_bound, 0].
    SORVANE_ALWAYS_INLINE void shared_columns(int c_begin, int c_end)
    {
        for (int c0 = c_begin; c0 < c_end; c0 += refresh_every) {
            const reg ceil0 = lane_dist_ceilings<V>(wt, s0), ceil1 = lane_dist_ceilings<V>(wt, s1);
            const int c_stop = c0 + refresh_every < c_end ? c0 + refresh_every : c_end;
            bool in_range = V::mask(V::above(V::max(ceil0, ceil1), V::set1(ceiling_in_range))) == 0;
            for (int c = c0; c < c_stop && in_range; ++c)
                in_range = ceilings[c] <= ceiling_in_range;
            if (in_range)
                for (int cg = c0; cg < c_stop; cg += W)
                    shared_column_group<true>(cg, ceil0, ceil1);
            else
                for (int cg = c0; cg < c_stop; cg += W)
                    shared_column_group<false>(cg, ceil0, ceil1);
        }
    }

    SORVANE_ALWAYS_INLINE void own_columns() { add_own_columns<V, E, Mc>(S, wt, rows0, rows1, g, s0, s1); }

    SORVANE_ALWAYS_INLINE void store()
    {
        V::store(inner + g, s0);
        V::store(inner + g + W, s1);
        V::store(ceilings + g, lane_dist_ceilings<V>(wt, s0));
        V::store(ceilings + g + W, lane_dist_ceilings<V>(wt, s1));
    }
};

// inner and ceilings hold S.stride doubles; ceilings[c] is a valid (possibly
// larger than necessary) distance ceiling of row c's current sum. The
// columns go in groups of V::width: the terms of a group, lanes across the
// rows, are transposed into lanes across the group's columns.
template <class V, class E, int Mc, class Wt>
void bound_sums_for(const packed_table& S, const Wt& w, double* inner, double* ceilings)
{
    const int L = S.L;
    constexpr int W = V::width;
    static_assert(W == 4, "the column groups transpose 4 x 4");
    for (int r = 0; r < S.stride; ++r) {
        inner[r] = 0.0;
        ceilings[r] = dist_ceiling(w, 0.0);
    }
    for (int rb = 0; rb < L; rb += row_block) {
        const int rb_end = rb + row_block < L ? rb + row_block : L;
        for (int cb = 0; cb <= rb; cb += row_block) {
            const bool diagonal = cb == rb;
            for (int g = rb; g < rb_end; g += 2 * W) {
                bound_group<V, E, Mc, Wt> group(S, w, inner, ceilings, g);
                // g, or a full block below rb.
                group.shared_columns(cb, diagonal ? g : cb + row_block);
                if (diagonal)
                    group.own_columns();
                group.store();
            }
        }
    }
}

template <class V, class E>
void bound_sums(const packed_table& S, double* inner, double* ceilings)
{
    with_term_weights(S, [&](const auto& w) {
        with_fixed_dimensions(S.Mp, [&](auto Mc) { bound_sums_for<V, E, decltype(Mc)::value>(S, w, inner, ceilings); });
    });
}

} // namespace
