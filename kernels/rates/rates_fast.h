// The shipped kernel of the rates: rates_plain's results bit for bit.
#pragma once

#include "kernels/rates/rates.h"

// The arguments and results of rates_plain, the counts in `k`.
void rates_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                const rates_input& in, rates_result& out, const fast_options& options = {});

// Counts into `plan` the arrays rates_fast creates for these counts, in its
// order, with a pool of `workers` threads.
void plan_rates(memory_plan& plan, const kernel_dims& k, const rates_input& in, int workers = 1);
