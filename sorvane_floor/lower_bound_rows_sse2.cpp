// The lower bound's inner sums on SSE2, the x86-64 baseline: blocks of four
// lanes held in two registers of two.
#include "lower_bound_rows.h"

#include "core/lanes_sse2.h"

#include "lower_bound_rows_impl.h"

void lower_bound_inner_sums_sse2(const packed_table& S, double* inner, double* threshold)
{
    lower_bound_inner_sums<sse2_lanes>(S, inner, threshold);
}
