// The entries of the row-sum engine, one set per instruction set and exp:
// the Monte Carlo row sums of D draws (the noise of draw u split into
// n_re[u * S.Mp + k], n_im[u * S.Mp + k]; its sums in sums[u * S.Lp + i]),
// the bound's inner sums, and the bit-metric sums of D draws (m + 1 sums a
// row and draw, in sums[(u * (m + 1) + c) * S.Lp + i]: c = 0 the total, 1 + k
// those of label bit k; see gmi_engine.h). sums, and the work arrays floors
// (the Monte Carlo and bit-metric argument floors) and ceilings (the bound's
// distance ceilings), hold D * S.Lp doubles (S.Lp for the bound; the
// bit-metric sums D * (m + 1) * S.Lp).
// On a table whose every entry is finite, with finite noise, and in
// round-to-nearest, every entry gives the plain kernels' sums bit for bit,
// on a CPU where its instruction set runs and, for the vector exps, where
// the platform's exp is the variant they reproduce; the bit-metric entries
// take such tables alone.
#pragma once

#include "simd/engine/packed_table.h"
#include "simd/dispatch/simd_path.h"

void mc_row_sums_generic(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors);
void gmi_row_sums_generic(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors);
void bound_row_sums_generic(const packed_table& S, double* sums, double* ceilings);

void mc_row_sums_sse2(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors);
void gmi_row_sums_sse2(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors);
void bound_row_sums_sse2(const packed_table& S, double* sums, double* ceilings);
void mc_row_sums_sse2_exp(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors);
void gmi_row_sums_sse2_exp(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors);
void bound_row_sums_sse2_exp(const packed_table& S, double* sums, double* ceilings);
// exp over n doubles by the SSE2 lanes (n even), for the self-check and tests;
// the nonpositive form, which the kernels use, for x <= 0 or NaN only.
void exp_lanes_sse2(const double* x, double* y, int n);
void exp_nonpositive_lanes_sse2(const double* x, double* y, int n);
// y = exp(-d) by the main path alone, the kernels' form for 0 <= d < 512.
void exp_minus_lanes_sse2(const double* d, double* y, int n);

void mc_row_sums_avx2_fma(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors);
void gmi_row_sums_avx2_fma(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
    const double* n_im, double* sums, double* floors);
void bound_row_sums_avx2_fma(const packed_table& S, double* sums, double* ceilings);
// exp over n doubles by the AVX2+FMA lanes (n a multiple of 4).
void exp_lanes_avx2_fma(const double* x, double* y, int n);
void exp_nonpositive_lanes_avx2_fma(const double* x, double* y, int n);
void exp_minus_lanes_avx2_fma(const double* d, double* y, int n);

// The entries of a path (automatic is not a path: choose one first).
struct row_sum_entries {
    void (*mc)(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
    double* floors);
    void (*bound)(const packed_table& S, double* sums, double* ceilings);
    void (*gmi)(const packed_table& S, const packed_label_bits& B, int D, const double* n_re, const double* n_im,
                double* sums, double* floors);
};
row_sum_entries row_sums_of(simd_path path);
