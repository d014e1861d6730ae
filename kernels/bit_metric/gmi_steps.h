// The steps of the bit-metric (BICM) rate that every implementation of its
// kernel shares, so that each one computes them with the same operations.
// The draws, distances and row logarithms are those of kernels/common.
#pragma once

#include "kernels/common/steps.h"

// From G_k = sum_t sum_i (ln s_i - ln s_ik), k = 0..m-1:
//   per_bit[k] = 1 - ((G_k / sim_num) / L) / ln 2,
//   result = (sum_k per_bit[k], in increasing k from +0) / T,
// ln 2 as result_ln2 gives it, with "Nan occours 2." when some
// G_k / sim_num is NaN and "Nan occours 3." when the result is. With m = 0
// (one candidate) the result is 0.
double gmi_result(const double* G, int m, int sim_num, int L, int T, double* per_bit);
