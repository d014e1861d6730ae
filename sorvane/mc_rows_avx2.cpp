// The Monte Carlo row sums on AVX2: four lanes. Compiled with -mavx2 alone
// (no FMA), and called only where the CPU supports AVX2.
#include "mc_rows.h"

#include "core/lanes_avx2.h"

#include "mc_rows_impl.h"

void mc_row_sums_avx2(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    mc_row_sums<avx2_lanes>(S, n_re, n_im, sums);
}
