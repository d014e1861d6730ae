// The reference kernel of the rates: the quantities of kernels/rates/rates.h
// in the obvious loops, which define their bits.
#pragma once

#include "kernels/rates/rates.h"
#include "noise/noise_source.h"

// The rates of the link (H, X, noise_power) with the counts `k`, the draws'
// noise from `fill`; out.per_bit holds m values.
void rates_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                 const rates_input& in, rates_result& out, noise_fill fill = fill_gauss_noise);

// The same over a received table s (L x M'), the noise vector n of M'
// entries its work space.
void rates_of_table(const complex_row_matrix s, int L, int Mp, int m, int T, const rates_input& in,
                    rates_result& out, noise_fill fill, std::complex<double>* n);

// Row i's logarithms at the noise vector n: l = ln sum_j p_j exp(-d_ij(n))
// and, for each of m label bits (m = 0 for none), lk[k] the same over the j
// whose label agrees with i's in bit k; columns with p_j = 0 left out, the
// shifted logarithm below DBL_MIN.
void row_logs(const complex_row_matrix s, int i, const std::complex<double>* n, int L, int Mp, int m,
              const double* p, const int* labels, double& l, double* lk);

// sum_i p_i ln sum_j p_j exp(-d_ij / 2) over a received table, the distance
// formed as sorvane_floor's (the imaginary square first), rows and columns
// of p = 0 left out.
double bound_total_of_table(const complex_row_matrix s, const double* p, int L, int Mp);
