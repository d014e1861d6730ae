// The row-sum engine's general loop over the receive dimensions (any count,
// the differences formed where they are read) on AVX2 lanes with the
// AVX2+FMA exp lanes, so that the benchmark can time the fixed M' = 8 path
// against it. Both loops take the first look from four dimensions on. The
// benchmark's only file compiled with -mavx2 -mfma; called only where the
// shipped AVX2+FMA path is.
#include "simd/exp/forms_avx2_fma.h"
#include "simd/rowsums/bound.h"
#include "simd/lanes/avx2.h"
#include "simd/rowsums/monte_carlo.h"

void mc_row_sums_general_avx2_fma(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
                                  double* floors)
{
    mc_sums_for<avx2_lanes, avx2_fma_exp, 0>(S, D, n_re, n_im, sums, floors);
}

void bound_row_sums_general_avx2_fma(const packed_table& S, double* inner, double* ceilings)
{
    bound_sums_for<avx2_lanes, avx2_fma_exp, 0>(S, inner, ceilings);
}
