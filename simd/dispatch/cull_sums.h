// The entries of the culling engine, one set per instruction set and exp as
// the row-sum engine has: the same sums as mc_row_sums, bound_row_sums and
// gmi_row_sums (bit for bit, on the same conditions), with whole nodes of
// the index's tree left out where the margin lemma proves that none of their
// columns can change a row's sum.
//
// The walks go in groups of lanes: for the bound, eight consecutive rows;
// for Monte Carlo and the bit metric with five to eight draws, the draws of
// one row in eight lanes, with three or four, in four; with one or two
// draws, four consecutive rows of one draw. A sample takes every
// group_step-th group alone and stops after the first group that takes the
// work past work_limit: the probe of the choice.
#pragma once

#include "simd/culling/cull_index.h"
#include "simd/engine/packed_table.h"
#include "simd/dispatch/simd_path.h"

// What the walks of lane groups of `lanes` lanes did: box tests and
// evaluated columns, per group.
struct cull_stats {
    long long groups = 0, boxes = 0, columns = 0;
    int lanes = 4;
};

// A box test costs about this many evaluated columns (measured, see
// cull_choice.cpp); the work of walks is columns + cull_box_weight boxes,
// in groups of four lanes (a group of eight counts twice).
constexpr double cull_box_weight = 0.5;
inline double cull_work(long long boxes, long long columns, int lanes)
{
    return (static_cast<double>(columns) + cull_box_weight * static_cast<double>(boxes)) * (lanes / 4);
}
inline double cull_work(const cull_stats& w) { return cull_work(w.boxes, w.columns, w.lanes); }

struct cull_sample {
    int group_step;       // 1: every group
    double work_limit;    // the sample stops once past it (HUGE_VAL: never)
};

// The lanes of a Monte Carlo walk group for D draws, and the groups of a
// batch over L rows.
int mc_cull_lanes_of(int D);
long long mc_cull_groups(int L, int D);

// mc: sums[u * S.Lp + i] for the D draws (noise as for mc_row_sums), N >=
// every |noise component| of the batch; bound: sums[i]; gmi: the sums of
// gmi_row_sums, sums[(u (m + 1) + q) S.Lp + i] (q = 0 the row's, 1 + k
// label bit k's), on mc's noise and lanes. With a sample, only its groups'
// sums are written. Return false where the sample stopped at its limit.
// stats may be null.
struct cull_entries {
    bool (*mc)(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im, double N,
               double* sums, const cull_sample* sample, cull_stats* stats);
    bool (*bound)(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                  cull_stats* stats);
    bool (*gmi)(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D, const double* n_re,
                const double* n_im, double N, double* sums, const cull_sample* sample, cull_stats* stats);
};
cull_entries cull_sums_of(simd_path path);

#define SORVANE_CULL_ENTRIES(suffix)                                                                                 \
    bool mc_cull_sums_##suffix(const cull_index& X, const packed_table& S, int D, const double* n_re,                \
                               const double* n_im, double N, double* sums, const cull_sample* sample,                \
                               cull_stats* stats);                                                                   \
    bool bound_cull_sums_##suffix(const cull_index& X, const packed_table& S, double* sums,                          \
                                  const cull_sample* sample, cull_stats* stats);                                     \
    bool gmi_cull_sums_##suffix(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,       \
                                const double* n_re, const double* n_im, double N, double* sums,                      \
                                const cull_sample* sample, cull_stats* stats);
SORVANE_CULL_ENTRIES(generic)
SORVANE_CULL_ENTRIES(sse2)
SORVANE_CULL_ENTRIES(sse2_exp)
SORVANE_CULL_ENTRIES(avx2_fma)
#undef SORVANE_CULL_ENTRIES
