// The inner sums inner_i = sum_j exp(-0.5 d_ij) of the lower bound,
// i = 0..L-1, one implementation per instruction set, all bit-identical to
// the plain kernel's sums. inner and threshold hold Lp doubles.
#pragma once

#include "core/packed_table.h"

void lower_bound_inner_sums_generic(const packed_table& S, double* inner, double* threshold);
void lower_bound_inner_sums_sse2(const packed_table& S, double* inner, double* threshold);
void lower_bound_inner_sums_avx2(const packed_table& S, double* inner, double* threshold);
