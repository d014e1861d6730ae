// The steps that every Monte Carlo kernel (the mutual information and the
// bit metric, plain and fast) takes alike, so that each computes them with
// the same operations: the noise of a draw, its energy, the distances, and
// the logarithm of a row sum.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>

// The noise scale: the double nearest sqrt(1/2), which gives E|n_k|^2 = 1.
constexpr double noise_scale = 0.7071067811865476;

// The draws of a call go to the row sums D at a time, at most eight: the
// table differences of a row group and a column block are then formed once
// for D draws.
inline int draws_per_batch(int sim_num) { return sim_num < 8 ? (sim_num > 1 ? sim_num : 1) : 8; }

// d = sum_k |(S_i[k] - S_j[k]) + n_k|^2, the table difference formed first,
// the two squares added to each other before they are added to d.
inline double pair_distance(const std::complex<double>* si, const std::complex<double>* sj,
                            const std::complex<double>* n, int Mp)
{
    double d = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double x = (si[k].real() - sj[k].real()) + n[k].real();
        const double y = (si[k].imag() - sj[k].imag()) + n[k].imag();
        d = d + (x * x + y * y);
    }
    return d;
}

// e_t = sum_k |n_k|^2 by the standard complex norm. A NaN term ends the call
// with "NaN occours 1." (the noise source never makes one).
double noise_energy(const std::complex<double>* n, int Mp);

// The mask of label bit k, k = 0 the most significant of m bits (the order
// dec2bin prints): candidates i and j agree in bit k where
// ((labels[i] ^ labels[j]) & label_bit_mask(k, m)) == 0.
inline int label_bit_mask(int k, int m) { return 1 << (m - 1 - k); }

// The columns j of a row i that its sum takes, and what multiplies their
// terms: every j, or with labels given those that agree with i in the label
// bits of `mask`, ((labels[i] ^ labels[j]) & mask) == 0; with priors given,
// of those the j with probs[j] > 0, each term p_j * exp(-d).
struct column_filter {
    const int* labels = nullptr;
    int mask = 0;
    const double* probs = nullptr;
    bool keeps(int i, int j) const
    {
        return (labels == nullptr || ((labels[i] ^ labels[j]) & mask) == 0) && (probs == nullptr || probs[j] > 0.0);
    }
    double term(int j, double e) const { return probs == nullptr ? e : probs[j] * e; }
};

// ln s for the sum s = sum_{j kept} exp(-d_ij) (p_j exp(-d_ij) with priors)
// of row i that came out below
// the smallest normal double (zero included): its terms were subnormal or
// had underflowed, and s keeps too few significant bits for its logarithm.
// In the shifted form
//   ln s = -d_min + ln sum_{j kept} exp(-(d_ij - d_min)),
// d_min the smallest finite distance of the kept j, the sum holds exp(0) = 1
// (p_j with priors) and keeps full precision. An infinite distance contributes exp(-inf) = 0
// as in the plain sum; only infinite distances keep ln 0 = -inf, and a NaN
// distance gives NaN. A column left out is not measured.
double underflowed_log(const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp,
                       column_filter keep = {});

// ln s of row i's sum s over the columns `keep` takes: its logarithm, or the
// shifted form of underflowed_log when s is below DBL_MIN. Above DBL_MIN the
// plain logarithm is within the sum's own rounding, so those rows keep
// their bits.
inline double row_log(double s, const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp,
                      column_filter keep = {})
{
    return s < DBL_MIN ? underflowed_log(S, i, n, L, Mp, keep) : std::log(s);
}

// The noise vector of M' samples, both parts 0, created in a guarded region.
std::unique_ptr<std::complex<double>[]> new_noise_vector(std::ptrdiff_t Mp);
// Counts that vector into `plan`.
void plan_noise_vector(memory_plan& plan, std::ptrdiff_t Mp);
