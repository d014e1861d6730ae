// The table of noiseless received points that both kernels build first.
#pragma once

#include "complex_rows.h"
#include "memory_plan.h"


// Divides the real and the imaginary part of H[j][k], j < Mp, k < Np, by
// sigma = sqrt(noise_power) itself (not by multiplying with 1/sigma, which
// differs in the last bit).
void normalize_channel(complex_row_matrix H, double noise_power, int Mp, int Np);

// sum_{k<n} h[k]*x[k] in increasing k, starting from the first product, each
// complex product in its textbook form (ae - bf, af + be). n >= 1.
std::complex<double> row_dot(const std::complex<double>* h, const std::complex<double>* x, int n);

// Creates S (L x Mp) in a guarded region, normalises H, then fills
// S[i][j] = row_dot(H[j], X[i], Np). The caller owns S and releases it with
// delete_complex_rows(S, L). When S cannot be created the allocation-failure
// report is written, the partial table is released and allocation_error is
// thrown.
complex_row_matrix build_received_table(complex_row_matrix H, complex_row_matrix X,
                                        double noise_power, int L, int Mp, int Np);

// Counts the table build_received_table creates into `plan`.
void plan_received_table(memory_plan& plan, int L, int Mp);
