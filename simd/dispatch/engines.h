// The entry points of one path: the row-sum engine, the culling engine and
// the exp lanes, compiled for one instruction set and exp.
//
// Row sums: the Monte Carlo sums of D draws (the noise of draw u split into
// n_re[u * S.Mp + k], n_im[u * S.Mp + k]; its sums in sums[u * S.stride + i]),
// the bound's inner sums, and the bit-metric sums of D draws (m + 1 sums a
// row and draw, in sums[(u * (m + 1) + c) * S.stride + i]: c = 0 the total,
// 1 + k those of label bit k), and the posterior moments of D draws (1 + 2 N'
// sums a row and draw, in sums[(u * (1 + 2 N') + c) * S.stride + i]: c = 0 the
// total s_i, 1 + 2k and 2 + 2k the real and imaginary parts of u_ik, the
// candidates x in the packed table X of N' = X.Mp dimensions and S's stride;
// a term is left out only past the distance d0, see simd/rowsums/moments.h).
// sums, and the work arrays floors (the Monte
// Carlo and bit-metric argument floors) and ceilings (the bound's distance
// ceilings), hold D * S.stride doubles (S.stride for the bound; the
// bit-metric sums D * (m + 1) * S.stride). The padded rows' sums are of no use.
//
// Culling: the same sums with whole nodes of the index's tree left out
// where the margin lemma proves that none of their columns can change a
// row's sum (see simd/culling/cull_walk.h); for the moments (the candidates
// Xc, the sums as rows_moments lays them out), where it proves that every
// term of their columns is past d0, so +0. noise_bound >= every |noise
// component| of the batch. With a sample, only its groups' sums are
// written; false where the sample stopped at its limit. stats may be null.
//
// Samples: the Monte Carlo sums (and with label bits B the bit metric's)
// of `count` samples, each its own row rows[u] and noise (n_re[u * S.Mp +
// k], n_im likewise), m + 1 sums a sample in sums[u * (m + 1) + c], m = 0
// without B; culled with the index X, where given (noise_bound as above),
// else every column visited (simd/culling/sample_walks.h).
//
// exp lanes: y[i] = exp(x[i]) for i < n, n a multiple of 4, by the path's
// exp: exp for any x; exp_nonpositive, the kernels' form, for x <= 0 or NaN
// alone; exp_minus gives exp(-d) of 0 <= d < 512 alone; exp_wide, the
// moments' form, for -1024 < x <= 0 alone, the algorithm's special case of
// x <= -512 in lanes too, which gives the platform's bits
// where exp_wide_lanes_match_platform says so (simd/exp/self_check.h).
//
// On a table whose every entry is finite, with finite noise, and in
// round-to-nearest, every entry gives the plain kernels' bits, on a CPU
// where its instruction set runs and, for the vector exps, where the
// platform's exp is the variant they reproduce; the bit-metric entries take
// such tables alone.
#pragma once

#include "simd/culling/cull_index.h"
#include "simd/culling/groups.h"
#include "simd/dispatch/simd_path.h"
#include "simd/engine/packed_table.h"

// (simd/culling/cull_choice.h, not included here: the per-instruction-set
// files include this header and compile no inline code of the choice)
enum class sum_engine;

struct engine_set {
    void (*rows_mc)(const packed_table& S, int D, const double* n_re, const double* n_im, double* sums,
                    double* floors);
    void (*rows_bound)(const packed_table& S, double* sums, double* ceilings);
    void (*rows_gmi)(const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
                     const double* n_im, double* sums, double* floors);
    void (*rows_moments)(const packed_table& S, const packed_table& X, int D, const double* n_re,
                         const double* n_im, double d0, double* sums);
    bool (*cull_mc)(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                    double noise_bound, double* sums, const cull_sample* sample, cull_stats* stats);
    bool (*cull_bound)(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                       cull_stats* stats);
    bool (*cull_moments)(const cull_index& X, const packed_table& S, const packed_table& Xc, int D,
                         const double* n_re, const double* n_im, double d0, double noise_bound, double* sums,
                         const cull_sample* sample, cull_stats* stats);
    bool (*cull_gmi)(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,
                     const double* n_re, const double* n_im, double noise_bound, double* sums,
                     const cull_sample* sample, cull_stats* stats);
    bool (*samples)(const cull_index* X, const packed_table& S, const packed_label_bits* B, int count,
                    const int* rows, const double* n_re, const double* n_im, double noise_bound, double* sums,
                    const cull_sample* sample, cull_stats* stats);
    void (*exp)(const double* x, double* y, int n);
    void (*exp_nonpositive)(const double* x, double* y, int n);
    void (*exp_minus)(const double* d, double* y, int n);
    void (*exp_wide)(const double* x, double* y, int n);
};

// The entries of a path (automatic is not a path: choose one first).
const engine_set& engines_of(simd_path path);

// The bound's inner sums of every row of S (2 * S.stride doubles: the sums,
// then the row sums' ceilings), by e's culling engine where an index is
// given and `engine` names culling or the probe finds that it pays
// (cull_choice.h), else by its row sums; returns the engine taken.
sum_engine bound_inner_sums(const engine_set& e, const packed_table& S, const cull_index* index, sum_engine engine,
                            double* inner);

// One set per file of simd/targets/, each named after its path.
extern const engine_set engines_generic;
#if SORVANE_X86_PATHS
extern const engine_set engines_sse2;
extern const engine_set engines_sse2_vexp;
extern const engine_set engines_avx2_fma_vexp;
#endif
