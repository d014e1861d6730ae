// The shipped lower-bound kernel: the plain kernel's result bit for bit,
// with each exponential serving both of its rows, the pair loop vectorised,
// and terms that cannot change a row's sum left out; the engine of the row
// sums as for mutual_info_fast.
#pragma once

#include "core/complex_rows.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/simd_path.h"

double lower_bound_fast(complex_row_matrix H, complex_row_matrix X, double noise_power,
                        int Ns, int Nr, int T, int bits, simd_path path = simd_path::automatic,
                        sum_engine engine = sum_engine::automatic, sum_engine* chosen = nullptr);

// Counts into `plan` the arrays lower_bound_fast creates for these counts,
// in its order (they cover the plain kernel's, which it may fall back to).
void plan_lower_bound(memory_plan& plan, int Ns, int Nr, int T, int bits, sum_engine engine = sum_engine::automatic);
