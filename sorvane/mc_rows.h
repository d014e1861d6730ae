// The row sums s_i = sum_j exp(-d_ij) of one Monte Carlo draw, i = 0..L-1,
// one implementation per instruction set, all bit-identical to the plain
// kernel's sums.
#pragma once

#include "core/packed_table.h"

void mc_row_sums_generic(const packed_table& S, const double* n_re, const double* n_im, double* sums);
void mc_row_sums_sse2(const packed_table& S, const double* n_re, const double* n_im, double* sums);
void mc_row_sums_avx2(const packed_table& S, const double* n_re, const double* n_im, double* sums);
