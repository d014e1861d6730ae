// The inner sums of the lower bound over a vector type V; included by one
// file per instruction set, each with internal linkage.
//
//   inner_i = sum_{j=0..L-1} exp(-0.5 d_ij),  d_ij = sum_k (di*di + dr*dr),
// each sum in increasing j from +0.
//
// d_ij = d_ji bit for bit (the differences only change sign), so each term
// with j < i is computed once and serves both rows. Rows are taken in blocks
// (R, C), C <= R, in the order R = 0, 1, ... and C = 0..R within R; inside a
// block, rows r of R in increasing order, each over the columns c of C in
// increasing order (in the diagonal block up to c = r). Row r takes the term
// at column c; row c takes the same term at column r, after all its columns
// below r. So every row receives its terms in increasing column order.
//
// A row's columns go in chunks. A vector pass computes the chunk's distances,
// V::width columns at a time, every lane with exactly the scalar sequence of
// operations, and keeps the columns whose term may matter by the thresholds
// known then; a scalar pass adds their exponentials in order. A term above the
// skip threshold of both its rows cannot change either sum and is not
// computed. The sums only grow, so a threshold taken earlier stays valid.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>
#include <cstddef>

namespace {

// Rows per block: the packed entries of two blocks stay in the first-level cache.
constexpr int row_block = 256;
// Columns per chunk: a multiple of every vector width.
constexpr int chunk_columns = 64;

// d_ij in the plain order, for the rare pair whose NaN must come out of it.
inline double distance(const packed_table& S, int i, int j)
{
    double d = 0.0;
    for (int k = 0; k < S.Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double dr = re[i] - re[j];
        const double di = im[i] - im[j];
        d = d + (di * di + dr * dr);
    }
    return d;
}

// d_rc for the V::width columns from c; Mc > 0 fixes the receive dimension
// count at compile time.
template <class V, int Mc>
inline typename V::reg distances(const packed_table& S, int r, int c)
{
    const int Mp = Mc > 0 ? Mc : S.Mp;
    typename V::reg acc = V::zero();
    for (int k = 0; k < Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const typename V::reg dr = V::sub(V::set1(re[r]), V::load(re + c));
        const typename V::reg di = V::sub(V::set1(im[r]), V::load(im + c));
        acc = V::add(acc, V::add(V::mul(di, di), V::mul(dr, dr)));
    }
    return acc;
}

// inner and threshold hold Lp doubles; threshold[c] is a valid (possibly
// larger than necessary) skip threshold of row c's current sum.
template <class V, int Mc>
void inner_sums_for(const packed_table& S, double* inner, double* threshold)
{
    const int L = S.L;
    alignas(32) double dist[chunk_columns];
    int needed[chunk_columns / V::width];
    for (int r0 = 0; r0 < L; r0 += row_block) {
        const int r_end = r0 + row_block < L ? r0 + row_block : L;
        for (int c0 = 0; c0 <= r0; c0 += row_block) {
            const bool diagonal = c0 == r0;
            for (int r = r0; r < r_end; ++r) {
                const int c_end = diagonal ? r + 1 : (c0 + row_block < L ? c0 + row_block : L);
                double s = inner[r];
                double row_threshold = skip_threshold(s);
                bool grown = false;
                for (int chunk = c0; chunk < c_end; chunk += chunk_columns) {
                    const int chunk_end = chunk + chunk_columns < c_end ? chunk + chunk_columns : c_end;
                    if (grown) {
                        row_threshold = skip_threshold(s);
                        grown = false;
                    }
                    const typename V::reg row_limit = V::set1(row_threshold);
                    bool dense = true;
                    for (int c = chunk; c < chunk_end; c += V::width) {
                        const typename V::reg acc = distances<V, Mc>(S, r, c);
                        V::store(dist + (c - chunk), acc);
                        const typename V::reg half = V::mul(acc, V::set1(0.5));
                        const int all = chunk_end - c >= V::width ? V::all_lanes : (1 << (chunk_end - c)) - 1;
                        const int need =
                            ~(V::above_mask(half, row_limit) & V::above_mask(half, V::load(threshold + c))) & all;
                        needed[(c - chunk) / V::width] = need;
                        dense = dense && need == all;
                    }
                    // Row c takes the term too, unless c is the diagonal. A NaN
                    // distance may carry another NaN from the other operand
                    // order; row c then takes its own.
                    const auto share = [&](int c, double d, double t) {
                        if (c == r)
                            return;
                        inner[c] = inner[c] + (d == d ? t : std::exp(-0.5 * distance(S, c, r)));
                    };
                    const auto add_term = [&](int c) {
                        const double d = dist[c - chunk];
                        const double half = 0.5 * d;
                        if (half > row_threshold) {
                            if (grown) {
                                row_threshold = skip_threshold(s);
                                grown = false;
                            }
                            if (half > row_threshold && half > threshold[c])
                                return;
                        }
                        const double t = std::exp(-0.5 * d);
                        s = s + t;
                        grown = true;
                        share(c, d, t);
                    };
                    // Where every column of the chunk may matter, all its terms
                    // are added: one that cannot change a sum leaves it as it is.
                    if (dense) {
                        const int shared_end = diagonal && chunk_end == c_end ? chunk_end - 1 : chunk_end;
                        for (int c = chunk; c < shared_end; ++c) {
                            const double d = dist[c - chunk];
                            const double t = std::exp(-0.5 * d);
                            s = s + t;
                            inner[c] = inner[c] + (d == d ? t : std::exp(-0.5 * distance(S, c, r)));
                        }
                        if (shared_end != chunk_end)
                            s = s + std::exp(-0.5 * dist[r - chunk]);
                        grown = true;
                        continue;
                    }
                    for (int b = 0; b * V::width < chunk_end - chunk; ++b)
                        for (int need = needed[b]; need != 0; need &= need - 1)
                            add_term(chunk + b * V::width + __builtin_ctz(need));
                }
                inner[r] = s;
                threshold[r] = skip_threshold(s);
            }
        }
    }
}

template <class V>
void lower_bound_inner_sums(const packed_table& S, double* inner, double* threshold)
{
    for (int i = 0; i < S.Lp; ++i) {
        inner[i] = 0.0;
        threshold[i] = skip_threshold(0.0);
    }
    switch (S.Mp) {
    case 1: inner_sums_for<V, 1>(S, inner, threshold); break;
    case 2: inner_sums_for<V, 2>(S, inner, threshold); break;
    case 4: inner_sums_for<V, 4>(S, inner, threshold); break;
    default: inner_sums_for<V, 0>(S, inner, threshold); break;
    }
}

} // namespace
