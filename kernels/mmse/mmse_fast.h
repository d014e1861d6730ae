// The shipped MMSE kernel: mmse_plain's mutual information and E bit for
// bit. The row sums leave out only terms whose exponential is exactly +0.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"

#include <complex>

// The arguments and the results of mmse_plain, the counts in `k`.
double mmse_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                 const kernel_dims& k, std::complex<double>* E, const fast_options& options = {});

// Counts into `plan` the arrays mmse_fast creates for these counts, with a
// pool of `workers` threads.
void plan_mmse(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine = sum_engine::automatic,
               int workers = 1);
