// The row-sum engine on AVX2 with the AVX2+FMA exp lanes: compiled with
// -mavx2 -mfma alone, and called only where the CPU has AVX2 and FMA and the
// platform's exp is glibc's FMA variant. The only fused operations are those
// of that exp (-ffp-contract=off).
#include "simd/dispatch/row_sums.h"

#include "simd/exp/forms_avx2_fma.h"
#include "simd/lanes/avx2.h"

#include "simd/rowsums/bound.h"
#include "simd/rowsums/bit_metric.h"
#include "simd/rowsums/monte_carlo.h"

void mc_row_sums_avx2_fma(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors)
{
    mc_sums<avx2_lanes, avx2_fma_exp>(S, D, n_re, n_im, sums, floors);
}

void bound_row_sums_avx2_fma(const packed_table& S, double* sums, double* ceilings)
{
    bound_sums<avx2_lanes, avx2_fma_exp>(S, sums, ceilings);
}

void gmi_row_sums_avx2_fma(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors)
{
    gmi_sums<avx2_lanes, avx2_fma_exp>(S, B, D, n_re, n_im, sums, floors);
}

void exp_lanes_avx2_fma(const double* x, double* y, int n)
{
    for (int i = 0; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, exp4(_mm256_loadu_pd(x + i)));
}

void exp_nonpositive_lanes_avx2_fma(const double* x, double* y, int n)
{
    for (int i = 0; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, exp4_nonpositive(_mm256_loadu_pd(x + i)));
}

void exp_minus_lanes_avx2_fma(const double* d, double* y, int n)
{
    for (int i = 0; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, exp4_main<true>(_mm256_loadu_pd(d + i)));
}
