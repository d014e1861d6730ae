// The row sums of one Monte Carlo draw over a vector type V; included by one
// file per instruction set, each with internal linkage.
//
// For the candidate i taken as sent and every competitor j,
//   s_i = sum_{j=0..L-1} exp(-d_ij),  d_ij = sum_k |(S_i[k] - S_j[k]) + n_k|^2,
// each sum in increasing j from +0. A vector holds the distances of V::width
// consecutive competitors j; every lane performs exactly the scalar sequence
// of operations, and the sum itself stays scalar and in order. A term whose
// distance lies above skip_threshold(s) cannot change s and is not computed.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>

namespace {

template <class V>
void mc_row_sums(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    const int L = S.L;
    const int Lp = S.Lp;
    const int Mp = S.Mp;
    alignas(32) double d[V::width];
    for (int i = 0; i < L; ++i) {
        double s = 0.0;
        for (int j0 = 0; j0 < L; j0 += V::width) {
            typename V::reg acc = V::zero();
            for (int k = 0; k < Mp; ++k) {
                const double* re = S.re + static_cast<long>(k) * Lp;
                const double* im = S.im + static_cast<long>(k) * Lp;
                const typename V::reg x = V::add(V::sub(V::set1(re[i]), V::load(re + j0)), V::set1(n_re[k]));
                const typename V::reg y = V::add(V::sub(V::set1(im[i]), V::load(im + j0)), V::set1(n_im[k]));
                acc = V::add(acc, V::add(V::mul(x, x), V::mul(y, y)));
            }
            // The sum only grows within the block, so the threshold taken at
            // its start stays valid for every lane.
            const double threshold = skip_threshold(s);
            if (V::above_mask(acc, V::set1(threshold)) == V::all_lanes)
                continue;
            V::store(d, acc);
            const int lanes = L - j0 < V::width ? L - j0 : V::width;
            for (int l = 0; l < lanes; ++l)
                if (!(d[l] > threshold))
                    s = s + std::exp(-d[l]);
        }
        sums[i] = s;
    }
}

} // namespace
