// The lower bound's inner sums on AVX2: four lanes. Compiled with -mavx2 alone
// (no FMA), and called only where the CPU supports AVX2.
#include "lower_bound_rows.h"

#include "core/lanes_avx2.h"

#include "lower_bound_rows_impl.h"

void lower_bound_inner_sums_avx2(const packed_table& S, double* inner, double* threshold)
{
    lower_bound_inner_sums<avx2_lanes>(S, inner, threshold);
}
