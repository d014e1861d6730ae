// The shipped bit-metric kernel: the plain kernel's result bit for bit. The
// row sums go to the engine that `engine` names or the rule of
// simd/culling/cull_choice.h picks; `chosen`, where given, receives the one that
// added the first batch's sums.
#pragma once

#include "core/complex_rows.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/simd_path.h"
#include "kernels/monte_carlo/mc_steps.h"
#include "noise/noise_source.h"

// The arguments and the result of gmi_plain; `path` picks the row-sum
// engine's instruction set (automatic: the per-call choice).
double gmi_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, int Ns, int Nr,
                int T, int bits, const int* labels, double* per_bit, simd_path path = simd_path::automatic,
                noise_fill fill = fill_gauss_noise, sum_engine engine = sum_engine::automatic,
                sum_engine* chosen = nullptr);

// Counts into `plan` the arrays gmi_fast creates for these counts, in its
// order (they cover the plain kernel's, which it may fall back to, but for
// arrays of at most 3m <= 90 doubles).
void plan_gmi(memory_plan& plan, int sim_num, int Ns, int Nr, int T, int bits,
              sum_engine engine = sum_engine::automatic);
