// A call of the measured rates from the host's samples: the auxiliary
// channel given or estimated (kernels/measured/auxiliary_channel.h), the
// samples and the channel whitened by C^-1 and divided by sqrt(1/s) (as
// build_received_table divides by sqrt(noise_power), so that q^s is the
// auxiliary channel CN(H x, Sigma / s)), and the rates of
// kernels/measured/measured.h; with s optimised, the s > 0 that maximises
// mi (a bracketing search on ln s, see measured_call.cpp), the rates at
// that s.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"
#include "kernels/measured/auxiliary_channel.h"
#include "kernels/rates/rates.h"

#include <complex>

// What a host hands over, checked by it: the n samples (sample-major, M'
// entries each: the used rows of the host's M x n array), their sent
// indices (0-based, below L, each with a positive prior), the candidates X
// (at least L rows, N' columns), the counts, the priors and labels (read
// where gmi is asked for), the channel (M' x N' row-major, or null for the
// least-squares estimate), the noise model and, where given, Sigma (M' x M'
// row-major), s > 0 or optimise_s, and batches (0, or 2 .. n).
struct measured_problem {
    const std::complex<double>* y;
    const int* sent;
    int n;
    complex_row_matrix X;
    kernel_dims k;
    const double* probs;
    const int* labels;
    const std::complex<double>* channel;
    noise_model noise;
    const std::complex<double>* noise_matrix;
    double s;
    bool optimise_s;
    int batches;
    rate_choice rates;
};

// What the call gives: the rates (per_bit the caller's m values), the
// channel and Sigma it took (the caller's M' x N' and M' x M' arrays) and s.
struct measured_outcome {
    rates_result rates;
    std::complex<double>* channel;
    std::complex<double>* noise;
    double s;
};

// The relative width in s to which optimise_s brackets the maximum.
constexpr double s_tolerance = 1e-6;

void measured_rates(const measured_problem& p, measured_outcome& out, const fast_options& o = {});

// Counts into `plan` what measured_rates creates.
void plan_measured_rates(memory_plan& plan, const measured_problem& p);
