// The row sums of one Monte Carlo draw over a vector type V; included by one
// file per instruction set, each with internal linkage.
//
// For the candidate i taken as sent and every competitor j,
//   s_i = sum_{j=0..L-1} exp(-d_ij),  d_ij = sum_k |(S_i[k] - S_j[k]) + n_k|^2,
// each sum in increasing j from +0. A row's competitors go in chunks. A vector
// pass computes the chunk's distances, V::width competitors at a time, every
// lane with exactly the scalar sequence of operations, and keeps those whose
// term may matter by the row's threshold then; a scalar pass adds their
// exponentials in order. A term whose distance lies above skip_threshold(s_i)
// cannot change s_i and is not computed; the sum only grows, so a threshold
// taken earlier stays valid. Keeping the exp calls apart from the vector code
// spares each call the vector registers live across it.
#pragma once

#include "core/packed_table.h"
#include "core/skip_threshold.h"

#include <cmath>
#include <cstddef>

namespace {

// Competitors per chunk: a multiple of every vector width.
constexpr int chunk_competitors = 64;

// d_ij for the V::width competitors from j; Mc > 0 fixes the receive
// dimension count at compile time.
template <class V, int Mc>
inline typename V::reg distances(const packed_table& S, int i, int j, const double* n_re, const double* n_im)
{
    const int Mp = Mc > 0 ? Mc : S.Mp;
    typename V::reg acc = V::zero();
    for (int k = 0; k < Mp; ++k) {
        const double* re = S.re + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const double* im = S.im + static_cast<std::ptrdiff_t>(k) * S.Lp;
        const typename V::reg x = V::add(V::sub(V::set1(re[i]), V::load(re + j)), V::set1(n_re[k]));
        const typename V::reg y = V::add(V::sub(V::set1(im[i]), V::load(im + j)), V::set1(n_im[k]));
        acc = V::add(acc, V::add(V::mul(x, x), V::mul(y, y)));
    }
    return acc;
}

template <class V, int Mc>
void row_sums_for(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    const int L = S.L;
    alignas(32) double dist[chunk_competitors];
    int needed[chunk_competitors / V::width];
    for (int i = 0; i < L; ++i) {
        double s = 0.0;
        double threshold = skip_threshold(s);
        bool grown = false;
        for (int chunk = 0; chunk < L; chunk += chunk_competitors) {
            const int chunk_end = chunk + chunk_competitors < L ? chunk + chunk_competitors : L;
            if (grown) {
                threshold = skip_threshold(s);
                grown = false;
            }
            const typename V::reg limit = V::set1(threshold);
            bool dense = true;
            for (int j = chunk; j < chunk_end; j += V::width) {
                const typename V::reg acc = distances<V, Mc>(S, i, j, n_re, n_im);
                V::store(dist + (j - chunk), acc);
                const int all = chunk_end - j >= V::width ? V::all_lanes : (1 << (chunk_end - j)) - 1;
                const int need = ~V::above_mask(acc, limit) & all;
                needed[(j - chunk) / V::width] = need;
                dense = dense && need == all;
            }
            const auto add_term = [&](double d) {
                if (d > threshold) {
                    if (grown) {
                        threshold = skip_threshold(s);
                        grown = false;
                    }
                    if (d > threshold)
                        return;
                }
                s = s + std::exp(-d);
                grown = true;
            };
            // Where every competitor of the chunk may matter, all its terms are
            // added: one that cannot change the sum leaves it as it is.
            if (dense) {
                for (int n = 0; n < chunk_end - chunk; ++n)
                    s = s + std::exp(-dist[n]);
                grown = true;
                continue;
            }
            for (int b = 0; b * V::width < chunk_end - chunk; ++b)
                for (int need = needed[b]; need != 0; need &= need - 1)
                    add_term(dist[b * V::width + __builtin_ctz(need)]);
        }
        sums[i] = s;
    }
}

template <class V>
void mc_row_sums(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    switch (S.Mp) {
    case 1: row_sums_for<V, 1>(S, n_re, n_im, sums); break;
    case 2: row_sums_for<V, 2>(S, n_re, n_im, sums); break;
    case 4: row_sums_for<V, 4>(S, n_re, n_im, sums); break;
    default: row_sums_for<V, 0>(S, n_re, n_im, sums); break;
    }
}

} // namespace
