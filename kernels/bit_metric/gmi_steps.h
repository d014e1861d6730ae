// The steps of the bit-metric (BICM) rate that every implementation of its
// kernel shares, so that each one computes them with the same operations.
// The draws, distances and total row sums are those of sorvane's kernel.
#pragma once

#include "core/complex_rows.h"
#include "kernels/monte_carlo/mc_steps.h"

#include <cfloat>
#include <cmath>
#include <complex>

// The mask of label bit k, k = 0 the most significant of m bits (the order
// dec2bin prints): candidates i and j agree in bit k where
// ((labels[i] ^ labels[j]) & label_bit_mask(k, m)) == 0.
inline int label_bit_mask(int k, int m) { return 1 << (m - 1 - k); }

// ln s_ik for a row i whose label-bit sum s_ik = sum_{j : b_k(j) = b_k(i)}
// exp(-d_ij) came out below DBL_MIN (zero included), in the shifted form
//   ln s_ik = -d_min + ln sum_{j : b_k(j) = b_k(i)} exp(-(d_ij - d_min)),
// d_min the smallest finite distance of those j, as underflowed_row_log
// takes it over every j (an infinite distance adds exp(-inf) = 0, only
// infinite distances keep ln 0 = -inf, a NaN distance gives NaN).
double underflowed_bit_log(const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp,
                           const int* labels, int mask);

// ln s_ik, the plain logarithm above DBL_MIN, the shifted form below.
inline double bit_log(double s_ik, const complex_row_matrix S, int i, const std::complex<double>* n, int L,
                      int Mp, const int* labels, int mask)
{
    return s_ik < DBL_MIN ? underflowed_bit_log(S, i, n, L, Mp, labels, mask) : std::log(s_ik);
}

// From G_k = sum_t sum_i (ln s_i - ln s_ik), k = 0..m-1:
//   per_bit[k] = 1 - ((G_k / sim_num) / L) / ln 2,
//   result = (sum_k per_bit[k], in increasing k from +0) / T,
// with "Nan occours 2." when some G_k / sim_num is NaN and "Nan occours 3."
// when the result is. With m = 0 (one candidate) the result is 0.
double gmi_result(const double* G, int m, int sim_num, int L, int T, double* per_bit);
