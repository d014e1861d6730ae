// The row-sum engine in portable C++ with the platform's scalar exp, for any CPU.
#include "simd/dispatch/row_sums.h"

#include "simd/lanes/generic.h"
#include "simd/exp/scalar.h"

#include "simd/rowsums/bound.h"
#include "simd/rowsums/bit_metric.h"
#include "simd/rowsums/monte_carlo.h"

// The template is instantiated in this file, so its code is built with this file's flags and for
// generic_lanes alone.
void mc_row_sums_generic(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors)
{
    mc_sums<generic_lanes, scalar_exp<generic_lanes>>(S, D, n_re, n_im, sums, floors);
}

void bound_row_sums_generic(const packed_table& S, double* sums, double* ceilings)
{
    bound_sums<generic_lanes, scalar_exp<generic_lanes>>(S, sums, ceilings);
}

// Differs from mc_row_sums_generic by the label bits B, which gmi_sums takes beside the same
// table, draw and output arrays.
void gmi_row_sums_generic(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors)
{
    gmi_sums<generic_lanes, scalar_exp<generic_lanes>>(S, B, D, n_re, n_im, sums, floors);
}
