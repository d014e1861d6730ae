// The inner sums of the lower bound over a vector type V; included by one
// file per instruction set, each with internal linkage.
//
//   inner_i = sum_{j=0..L-1} exp(-0.5 d_ij),  d_ij = sum_k (di*di + dr*dr),
// each sum in increasing j from +0. d_ij = d_ji bit for bit (the differences
// only change sign), so each exponential with i > j is computed once and
// added to both rows. Pairs are visited so that every row still receives its
// terms in increasing column order: blocks of rows (R, C) with C <= R in the
// order R = 0, 1, ..., and C = 0..R within R; inside a block, rows r in
// increasing order, columns c in increasing order. Row r takes the term at
// column c; row c takes it at column r, after all its columns below r. A
// vector holds the distances of V::width consecutive columns; every lane
// performs exactly the scalar sequence. A term above the skip threshold of
// both its rows cannot change either sum and is not computed.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>

namespace {

// Rows per block: the packed entries of two blocks stay in the first-level cache.
constexpr int row_block = 128;

// inner and threshold hold L (threshold: Lp) doubles each.
template <class V>
void lower_bound_inner_sums(const packed_table& S, double* inner, double* threshold)
{
    const int L = S.L;
    const int Lp = S.Lp;
    const int Mp = S.Mp;
    for (int i = 0; i < L; ++i)
        inner[i] = 0.0;
    for (int i = 0; i < Lp; ++i)
        threshold[i] = skip_threshold(0.0);
    alignas(32) double d[V::width];
    for (int r0 = 0; r0 < L; r0 += row_block) {
        const int r_end = r0 + row_block < L ? r0 + row_block : L;
        for (int c0 = 0; c0 <= r0; c0 += row_block) {
            const bool diagonal = c0 == r0;
            for (int r = r0; r < r_end; ++r) {
                const int c_end = diagonal ? r + 1 : (c0 + row_block < L ? c0 + row_block : L);
                double s = inner[r];
                for (int c = c0; c < c_end; c += V::width) {
                    typename V::reg acc = V::zero();
                    for (int k = 0; k < Mp; ++k) {
                        const double* re = S.re + static_cast<long>(k) * Lp;
                        const double* im = S.im + static_cast<long>(k) * Lp;
                        const typename V::reg dr = V::sub(V::set1(re[r]), V::load(re + c));
                        const typename V::reg di = V::sub(V::set1(im[r]), V::load(im + c));
                        acc = V::add(acc, V::add(V::mul(di, di), V::mul(dr, dr)));
                    }
                    // Row thresholds only fall as the sums grow: one taken
                    // earlier stays valid.
                    const typename V::reg half = V::mul(acc, V::set1(0.5));
                    const int lanes = c_end - c < V::width ? c_end - c : V::width;
                    const int valid = (1 << lanes) - 1;
                    const int skip = V::above_mask(half, V::set1(skip_threshold(s))) &
                                     V::above_mask(half, V::load(threshold + c));
                    if ((skip & valid) == valid)
                        continue;
                    V::store(d, acc);
                    for (int l = 0; l < lanes; ++l) {
                        if ((skip >> l) & 1)
                            continue;
                        const double t = std::exp(-0.5 * d[l]);
                        s = s + t;
                        if (c + l != r)
                            inner[c + l] = inner[c + l] + t;
                    }
                }
                inner[r] = s;
                threshold[r] = skip_threshold(s);
            }
        }
    }
}

} // namespace
