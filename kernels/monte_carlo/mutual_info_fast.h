// The shipped Monte Carlo kernel: the plain kernel's result bit for bit, with
// the pair loop vectorised across competitors and terms that cannot change a
// row's sum left out. The row sums go to the engine that options.engine
// names or the rule of simd/culling/cull_choice.h picks.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"

// The arguments and the result of mutual_info_plain, the counts in `k`.
double mutual_info_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                        const kernel_dims& k, const fast_options& options = {});

// Counts into `plan` the arrays mutual_info_fast creates for these counts,
// in its order (they cover the plain kernel's, which it may fall back to),
// with a pool of `workers` threads.
void plan_mutual_info(memory_plan& plan, int sim_num, const kernel_dims& k,
                      sum_engine engine = sum_engine::automatic, int workers = 1);
