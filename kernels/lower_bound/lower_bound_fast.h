// The shipped lower-bound kernel: the plain kernel's result bit for bit,
// with each exponential serving both of its rows, the pair loop vectorised,
// and terms that cannot change a row's sum left out; the engine of the row
// sums as for mutual_info_fast.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"

// The arguments and the result of lower_bound_plain, the counts in `k`
// (options.fill is not read: the bound draws no noise).
double lower_bound_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                        const fast_options& options = {});

// Counts into `plan` the arrays lower_bound_fast creates for these counts,
// in its order (they cover the plain kernel's, which it may fall back to).
void plan_lower_bound(memory_plan& plan, const kernel_dims& k, sum_engine engine = sum_engine::automatic);
