// The culling engine on AVX2 with the AVX2+FMA exp lanes: compiled with
// -mavx2 -mfma alone, and called only where the CPU has AVX2 and FMA and the
// platform's exp is glibc's FMA variant.
#include "simd/dispatch/cull_sums.h"

#include "simd/exp/forms_avx2_fma.h"
#include "simd/lanes/avx2.h"

#include "simd/culling/cull_walk.h"

bool mc_cull_sums_avx2_fma(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                           double N, double* sums, const cull_sample* sample, cull_stats* stats)
{
    return mc_cull_sums<avx2_lanes, avx2_fma_exp>(X, S, D, n_re, n_im, N, sums, sample, stats);
}

bool bound_cull_sums_avx2_fma(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                              cull_stats* stats)
{
    return bound_cull_sums<avx2_lanes, avx2_fma_exp>(X, S, sums, sample, stats);
}

bool gmi_cull_sums_avx2_fma(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,
                            const double* n_re, const double* n_im, double N, double* sums, const cull_sample* sample,
                            cull_stats* stats)
{
    return gmi_cull_sums<avx2_lanes, avx2_fma_exp>(X, S, B, D, n_re, n_im, N, sums, sample, stats);
}
