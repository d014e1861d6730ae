// The rates of measured samples under a Gaussian auxiliary channel
// q(y | x) = CN(H x, Sigma), in its whitened frame: S_j (L x M') the
// auxiliary channel's received points, y_k the n whitened samples (both
// formed by kernels/measured/auxiliary_channel.h), c_k the candidate sent
// with sample k, p the priors:
//   n_k = y_k - S_{c_k} (each part subtracted),
//   d_kj = sum_q |(S_{c_k}[q] - S_j[q]) + n_k[q]|^2 (the table difference
//          first, as the Monte Carlo kernels form d_ij(n)),
//   l_k = ln sum_j p_j exp(-d_kj),  l_kb the same over the j whose label
//          agrees with c_k's in bit b,
//   E = sum_k |n_k|^2,  A = sum_k l_k,  G_b = sum_k (l_k - l_kb),  W = n,
// and mi, per_bit, gmi and ngmi from E, A, G and W as kernels/rates/rates.h
// writes them (rate_sums.h): mi = -(E/n + A/n) / (T ln 2) is the empirical
// mean of log2 q(y_k | x_{c_k}) / sum_j p_j q(y_k | x_j), per channel use.
// Every sum runs in increasing index from +0; candidates with p_j = 0 take
// no part; ln is the shifted logarithm of kernels/common/steps.h where a
// sum lies below DBL_MIN. With batches, batch b holds samples
// floor(b n / B) .. floor((b + 1) n / B) - 1 and the standard errors are
// rate_sums.h's.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"
#include "kernels/rates/rates.h"

#include <complex>
#include <cstddef>

// A call's samples and choices beside the table: sample k's M' entries at
// y + k M'; sent[k] in 0 .. L-1 with p[sent[k]] > 0 (checked by the
// caller); the L priors and, where the GMI is asked for, the L distinct
// labels; batches 0 or 2 .. n; rates.bound is false.
struct measured_input {
    const std::complex<double>* y;
    const int* sent;
    int n;
    const double* probs;
    const int* labels;
    int batches;
    rate_choice rates;
};

// n = y - S_c over M' entries, each part subtracted: a sample's residual.
inline void sample_residual(const std::complex<double>* y, const std::complex<double>* S_c, int Mp,
                            std::complex<double>* n)
{
    for (int q = 0; q < Mp; ++q)
        n[q] = std::complex<double>(y[q].real() - S_c[q].real(), y[q].imag() - S_c[q].imag());
}

// The plain kernel, which defines the bits; out.per_bit holds m values.
void measured_plain(const complex_row_matrix S, int L, int Mp, int m, int T, const measured_input& in,
                    rates_result& out);

// The shipped kernel: measured_plain's bits. H is the whitened channel
// (M' x N', the frame of the culling index), S = H x_j its table.
void measured_fast(const complex_row_matrix S, const complex_row_matrix H, int L, int Mp, int Np, int m, int T,
                   const measured_input& in, rates_result& out, const fast_options& o = {});

// Counts into `plan` what measured_fast creates.
void plan_measured(memory_plan& plan, int L, int Mp, int m, const measured_input& in);
