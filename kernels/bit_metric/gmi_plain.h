// The bit-metric (BICM) rate written out in the plain order of its
// definition: the reference every faster kernel matches bit for bit.
#pragma once

#include "core/complex_rows.h"
#include "kernels/common/options.h"
#include "kernels/common/steps.h"
#include "noise/noise_source.h"

// The generalized mutual information with bit-metric decoding, in bits per
// channel use, over sim_num draws of one unit-power noise vector each (the
// draws of sorvane's kernel, in its order), candidate i carrying the m-bit
// label labels[i], m = N'*bits, L = 2^m. For label bit k (k = 0 the most
// significant) and draw t, with every sum in increasing j from +0,
//   s_i = sum_j exp(-d_ij),   s_ik = sum_{j : b_k(j) = b_k(i)} exp(-d_ij),
//   G_k = sum_t sum_i (ln s_i - ln s_ik)    (i, then t, increasing, from +0),
//   per_bit[k] = 1 - ((G_k / sim_num) / L) / ln 2,   result = sum_k per_bit[k] / T.
// labels holds L distinct values 0..L-1; per_bit has room for m values.
// H is normalised in place. `fill` is the noise source (a seam for tests).
double gmi_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, const kernel_dims& k,
                 const int* labels, double* per_bit, noise_fill fill = fill_gauss_noise);

// The draws and the result of gmi_plain over the received table s (L x Mp)
// that it builds first, with m label bits; n has room for Mp samples.
double gmi_plain_draws(const complex_row_matrix s, int L, int Mp, int m, int T, int sim_num, const int* labels,
                       double* per_bit, noise_fill fill, std::complex<double>* n);
