// The Monte Carlo kernel written out in the plain order of its definition:
// the reference every faster kernel matches bit for bit.
#pragma once

#include "core/complex_rows.h"
#include "kernels/common/options.h"
#include "kernels/common/steps.h"
#include "kernels/monte_carlo/mutual_info_result.h"
#include "noise/noise_source.h"

// The estimate, in bits per channel use, over sim_num draws of one unit-power
// noise vector each, serving all L candidates of the draw:
//   R - (1/(T ln 2)) mean_t [ e_t + (1/L) sum_i ln sum_j exp(-d_ij) ].
// H is normalised in place. `fill` is the noise source (a seam for tests).
double mutual_info_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                         const kernel_dims& k, noise_fill fill = fill_gauss_noise);

// The same estimate from the received table S (L x M') on, with the noise
// vector n of M' samples as its work space.
double mutual_info_of_table(const complex_row_matrix S, std::complex<double>* n, int sim_num, int L, int Mp,
                            int Ns, int T, int bits, noise_fill fill);
