// The Monte Carlo row sums on SSE2, the x86-64 baseline: blocks of four
// lanes held in two registers of two.
#include "mc_rows.h"

#include "core/lanes_sse2.h"

#include "mc_rows_impl.h"

void mc_row_sums_sse2(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    mc_row_sums<sse2_lanes>(S, n_re, n_im, sums);
}
