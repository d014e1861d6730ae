// The shipped lower-bound kernel: the plain kernel's result bit for bit,
// with each exponential serving both of its rows, the pair loop vectorised,
// and terms that cannot change a row's sum left out.
#pragma once

#include "core/complex_rows.h"
#include "simd/simd_path.h"

double lower_bound_fast(complex_row_matrix H, complex_row_matrix X, double noise_power,
                        int Ns, int Nr, int T, int bits, simd_path path = simd_path::automatic);
