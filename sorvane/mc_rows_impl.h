// The row sums of one Monte Carlo draw over a vector type V; included by one
// file per instruction set, each with internal linkage.
//
// For the candidate i taken as sent and every competitor j,
//   s_i = sum_{j=0..L-1} exp(-d_ij),  d_ij = sum_k |(S_i[k] - S_j[k]) + n_k|^2,
// each sum in increasing j from +0. For each row, a vector pass computes the
// distances of V::width consecutive competitors at a time, every lane with
// exactly the scalar sequence of operations; a scalar pass then adds the
// exponentials in order. A term whose distance lies above skip_threshold(s_i)
// cannot change s_i and is not computed. Keeping the exp calls apart from the
// vector code spares each call the vector registers live across it.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>

namespace {

// One row's distances d_ij, j = 0..Lp-1, into dist. With the receive
// dimension count Mc known at compile time, each block of V::width distances
// is summed over k in registers; otherwise the terms of one k are added to
// all distances before the next k. Either way every lane computes
// d = d + (x*x + y*y) over k in increasing order.
template <class V, int Mc>
void row_distances(const packed_table& S, int i, const double* n_re, const double* n_im, double* dist)
{
    const int Lp = S.Lp;
    if (Mc > 0) {
        typename V::reg si_re[Mc > 0 ? Mc : 1], si_im[Mc > 0 ? Mc : 1];
        typename V::reg nk_re[Mc > 0 ? Mc : 1], nk_im[Mc > 0 ? Mc : 1];
        for (int k = 0; k < Mc; ++k) {
            si_re[k] = V::set1(S.re[static_cast<long>(k) * Lp + i]);
            si_im[k] = V::set1(S.im[static_cast<long>(k) * Lp + i]);
            nk_re[k] = V::set1(n_re[k]);
            nk_im[k] = V::set1(n_im[k]);
        }
        for (int j = 0; j < Lp; j += V::width) {
            typename V::reg acc = V::zero();
            for (int k = 0; k < Mc; ++k) {
                const typename V::reg x = V::add(V::sub(si_re[k], V::load(S.re + static_cast<long>(k) * Lp + j)), nk_re[k]);
                const typename V::reg y = V::add(V::sub(si_im[k], V::load(S.im + static_cast<long>(k) * Lp + j)), nk_im[k]);
                acc = V::add(acc, V::add(V::mul(x, x), V::mul(y, y)));
            }
            V::store(dist + j, acc);
        }
        return;
    }
    for (int j = 0; j < Lp; j += V::width)
        V::store(dist + j, V::zero());
    for (int k = 0; k < S.Mp; ++k) {
        const double* re = S.re + static_cast<long>(k) * Lp;
        const double* im = S.im + static_cast<long>(k) * Lp;
        const typename V::reg si_re = V::set1(re[i]);
        const typename V::reg si_im = V::set1(im[i]);
        const typename V::reg nk_re = V::set1(n_re[k]);
        const typename V::reg nk_im = V::set1(n_im[k]);
        for (int j = 0; j < Lp; j += V::width) {
            const typename V::reg x = V::add(V::sub(si_re, V::load(re + j)), nk_re);
            const typename V::reg y = V::add(V::sub(si_im, V::load(im + j)), nk_im);
            V::store(dist + j, V::add(V::load(dist + j), V::add(V::mul(x, x), V::mul(y, y))));
        }
    }
}

template <class V, int Mc>
void mc_row_sums_for(const packed_table& S, const double* n_re, const double* n_im, double* dist, double* sums)
{
    const int L = S.L;
    for (int i = 0; i < L; ++i) {
        row_distances<V, Mc>(S, i, n_re, n_im, dist);
        // The threshold is refreshed only when a distance reaches it and the
        // sum has grown since: an older threshold is larger, hence still valid.
        double s = 0.0;
        double threshold = skip_threshold(s);
        bool grown = false;
        for (int j = 0; j < L; ++j) {
            const double d = dist[j];
            if (d > threshold) {
                if (grown) {
                    threshold = skip_threshold(s);
                    grown = false;
                }
                if (d > threshold)
                    continue;
            }
            s = s + std::exp(-d);
            grown = true;
        }
        sums[i] = s;
    }
}

// dist holds Lp doubles.
template <class V>
void mc_row_sums(const packed_table& S, const double* n_re, const double* n_im, double* dist, double* sums)
{
    switch (S.Mp) {
    case 1: mc_row_sums_for<V, 1>(S, n_re, n_im, dist, sums); break;
    case 2: mc_row_sums_for<V, 2>(S, n_re, n_im, dist, sums); break;
    case 4: mc_row_sums_for<V, 4>(S, n_re, n_im, dist, sums); break;
    default: mc_row_sums_for<V, 0>(S, n_re, n_im, dist, sums); break;
    }
}

} // namespace
