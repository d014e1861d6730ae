// The row-sum engine on SSE2, the x86-64 baseline: blocks of four lanes in two
// registers, with the platform's scalar exp or with the SSE2 exp lanes (where
// the platform's exp is glibc's SSE2 or AVX variant).
#include "simd/dispatch/row_sums.h"

#include "simd/exp/forms_sse2.h"
#include "simd/lanes/sse2.h"
#include "simd/exp/scalar.h"

#include "simd/rowsums/bound.h"
#include "simd/rowsums/bit_metric.h"
#include "simd/rowsums/monte_carlo.h"

// The lanes live in SSE2 registers while the exponentials go to the platform's scalar exp, so this
// form does not depend on which exp variant the platform has.
void mc_row_sums_sse2(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors)
{
    mc_sums<sse2_lanes, scalar_exp<sse2_lanes>>(S, D, n_re, n_im, sums, floors);
}

void bound_row_sums_sse2(const packed_table& S, double* sums, double* ceilings)
{
    bound_sums<sse2_lanes, scalar_exp<sse2_lanes>>(S, sums, ceilings);
}

// Differs from mc_row_sums_sse2 in the exp argument alone. It belongs where the platform's exp
// matches the SSE2 lanes; elsewhere the sums may differ in their last bits.
void mc_row_sums_sse2_exp(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors)
{
    mc_sums<sse2_lanes, sse2_vector_exp>(S, D, n_re, n_im, sums, floors);
}

void bound_row_sums_sse2_exp(const packed_table& S, double* sums, double* ceilings)
{
    bound_sums<sse2_lanes, sse2_vector_exp>(S, sums, ceilings);
}

void gmi_row_sums_sse2(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors)
{
    gmi_sums<sse2_lanes, scalar_exp<sse2_lanes>>(S, B, D, n_re, n_im, sums, floors);
}

void gmi_row_sums_sse2_exp(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors)
{
    gmi_sums<sse2_lanes, sse2_vector_exp>(S, B, D, n_re, n_im, sums, floors);
}

// Works in whole pairs: n = 5 writes y[0] to y[3] and leaves y[4] as it was, so n should be even.
// Loads and stores are unaligned, and each pair is read before it is written, so y may be x
// itself.
void exp_lanes_sse2(const double* x, double* y, int n)
{
    for (int i = 0; i + 2 <= n; i += 2)
        _mm_storeu_pd(y + i, exp2_lanes(_mm_loadu_pd(x + i)));
}

void exp_nonpositive_lanes_sse2(const double* x, double* y, int n)
{
    for (int i = 0; i + 2 <= n; i += 2)
        _mm_storeu_pd(y + i, exp2_nonpositive(_mm_loadu_pd(x + i)));
}

// Passes d on as loaded, with no sign change here; an odd last element is left unwritten.
void exp_minus_lanes_sse2(const double* d, double* y, int n)
{
    for (int i = 0; i + 2 <= n; i += 2)
        _mm_storeu_pd(y + i, exp2_main<true>(_mm_loadu_pd(d + i)));
}
