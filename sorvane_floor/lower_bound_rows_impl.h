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
// For each row, a vector pass computes the distances of V::width consecutive
// columns at a time, every lane with exactly the scalar sequence of
// operations; a scalar pass then adds the exponentials in order. A term above
// the skip threshold of both its rows cannot change either sum and is not
// computed.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>

namespace {

// Rows per block: the packed entries of two blocks stay in the first-level cache.
constexpr int row_block = 128;

// d_ij in the plain order, for the rare pair whose NaN must come out of it.
inline double distance(const packed_table& S, int i, int j)
{
    double d = 0.0;
    for (int k = 0; k < S.Mp; ++k) {
        const double* re = S.re + static_cast<long>(k) * S.Lp;
        const double* im = S.im + static_cast<long>(k) * S.Lp;
        const double dr = re[i] - re[j];
        const double di = im[i] - im[j];
        d = d + (di * di + dr * dr);
    }
    return d;
}

// inner holds L doubles, threshold and dist Lp; threshold[c] is a valid
// (possibly larger than necessary) skip threshold of row c's current sum.
template <class V>
void lower_bound_inner_sums(const packed_table& S, double* inner, double* threshold, double* dist)
{
    const int L = S.L;
    const int Lp = S.Lp;
    const int Mp = S.Mp;
    for (int i = 0; i < L; ++i) {
        inner[i] = 0.0;
        threshold[i] = skip_threshold(0.0);
    }
    for (int r0 = 0; r0 < L; r0 += row_block) {
        const int r_end = r0 + row_block < L ? r0 + row_block : L;
        for (int c0 = 0; c0 <= r0; c0 += row_block) {
            const bool diagonal = c0 == r0;
            for (int r = r0; r < r_end; ++r) {
                const int c_end = diagonal ? r + 1 : (c0 + row_block < L ? c0 + row_block : L);
                for (int c = c0; c < c_end; c += V::width) {
                    typename V::reg acc = V::zero();
                    for (int k = 0; k < Mp; ++k) {
                        const double* re = S.re + static_cast<long>(k) * Lp;
                        const double* im = S.im + static_cast<long>(k) * Lp;
                        const typename V::reg dr = V::sub(V::set1(re[r]), V::load(re + c));
                        const typename V::reg di = V::sub(V::set1(im[r]), V::load(im + c));
                        acc = V::add(acc, V::add(V::mul(di, di), V::mul(dr, dr)));
                    }
                    V::store(dist + c, acc);
                }
                // The row's threshold is refreshed only when a term reaches it
                // and the sum has grown since: an older one is larger, hence
                // still valid.
                double s = inner[r];
                double row_threshold = skip_threshold(s);
                bool grown = false;
                const int shared_end = diagonal ? c_end - 1 : c_end;
                for (int c = c0; c < shared_end; ++c) {
                    const double d = dist[c];
                    const double half = 0.5 * d;
                    if (half > row_threshold) {
                        if (grown) {
                            row_threshold = skip_threshold(s);
                            grown = false;
                        }
                        if (half > row_threshold && half > threshold[c])
                            continue;
                    }
                    const double t = std::exp(-0.5 * d);
                    s = s + t;
                    grown = true;
                    // A NaN distance may carry another NaN from the other
                    // operand order; row c then takes its own.
                    const double t_c = d == d ? t : std::exp(-0.5 * distance(S, c, r));
                    inner[c] = inner[c] + t_c;
                }
                if (diagonal)
                    s = s + std::exp(-0.5 * dist[r]);
                inner[r] = s;
                threshold[r] = skip_threshold(s);
            }
        }
    }
}

} // namespace
