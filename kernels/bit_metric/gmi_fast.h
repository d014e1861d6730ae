// The shipped bit-metric kernel: the plain kernel's result bit for bit. The
// row sums go to the engine that options.engine names or the rule of
// simd/culling/cull_choice.h picks.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"

// The arguments and the result of gmi_plain, the counts in `k`.
double gmi_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, const kernel_dims& k,
                const int* labels, double* per_bit, const fast_options& options = {});

// Counts into `plan` the arrays gmi_fast creates for these counts, in its
// order (they cover the plain kernel's, which it may fall back to, but for
// arrays of at most 3m <= 90 doubles).
void plan_gmi(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine = sum_engine::automatic,
              int workers = 1);
