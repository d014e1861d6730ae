// The steps of the Monte Carlo estimate that every implementation of the
// kernel shares, so that each one computes them with the same operations.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"

#include <cfloat>
#include <cstddef>
#include <cmath>
#include <complex>
#include <memory>

// The noise scale: the double nearest sqrt(1/2), which gives E|n_k|^2 = 1.
constexpr double noise_scale = 0.7071067811865476;

// The draws of a call go to the row sums D at a time, at most eight: the
// table differences of a row group and a column block are then formed once
// for D draws.
inline int draws_per_batch(int sim_num) { return sim_num < 8 ? (sim_num > 1 ? sim_num : 1) : 8; }

// Fills count noise samples scaled by `scale` into out.
using noise_fill = void (*)(std::complex<double>* out, double scale, int count);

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

// ln s_i for a row i whose sum s_i = sum_j exp(-d_ij) came out below the
// smallest normal double (zero included): its terms were subnormal or had
// underflowed, and s_i keeps too few significant bits for its logarithm. In
// the shifted form
//   ln s_i = -d_min + ln sum_j exp(-(d_ij - d_min)),
// d_min the smallest finite distance, the sum holds exp(0) = 1 and keeps full
// precision. An infinite distance contributes exp(-inf) = 0 as in the plain
// sum; a row of infinite distances alone keeps ln 0 = -inf, and a NaN
// distance gives NaN.
double underflowed_row_log(const complex_row_matrix S, int i, const std::complex<double>* n,
                           int L, int Mp);

// ln s_i of row i: the logarithm of its sum, or the shifted form of
// underflowed_row_log when the sum is below DBL_MIN. Above DBL_MIN the plain
// logarithm is within the sum's own rounding, so those rows keep their bits.
inline double row_log(double s_i, const complex_row_matrix S, int i, const std::complex<double>* n, int L, int Mp)
{
    return s_i < DBL_MIN ? underflowed_row_log(S, i, n, L, Mp) : std::log(s_i);
}

// The noise vector of M' samples, both parts 0, created in a guarded region.
std::unique_ptr<std::complex<double>[]> new_noise_vector(std::ptrdiff_t Mp);
// Counts that vector into `plan`.
void plan_noise_vector(memory_plan& plan, std::ptrdiff_t Mp);

// result = R - ((E/sim_num + (A/sim_num)/L) / (T ln 2)), R = Ns*bits, with
// "Nan occours 2." when A/sim_num is NaN and "Nan occours 3." when the result is.
double mutual_info_result(double A, double E, int sim_num, int L, int T, int Ns, int bits);
