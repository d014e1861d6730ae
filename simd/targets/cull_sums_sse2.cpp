// The culling engine on SSE2 lanes, with the platform's scalar exp or with
// the SSE2 exp lanes (where the platform's exp is their variant).
#include "simd/dispatch/cull_sums.h"

#include "simd/exp/forms_sse2.h"
#include "simd/lanes/sse2.h"
#include "simd/exp/scalar.h"

#include "simd/culling/cull_walk.h"

// Two sets of three entry points run the same culling templates on the same sse2_lanes and differ
// in the exp type alone: scalar_exp in the first set, sse2_vector_exp in the set whose names end
// in _exp. Each one hands on its arguments and returns the template's bool unchanged. No function
// tests which exp the platform has, so that choice must be made before the call.
bool mc_cull_sums_sse2(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                       double N, double* sums, const cull_sample* sample, cull_stats* stats)
{
    // The lane type stands twice, as the walk's lanes and as the parameter of scalar_exp; a change
    // to one must be made to both.
    return mc_cull_sums<sse2_lanes, scalar_exp<sse2_lanes>>(X, S, D, n_re, n_im, N, sums, sample, stats);
}

bool bound_cull_sums_sse2(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                          cull_stats* stats)
{
    return bound_cull_sums<sse2_lanes, scalar_exp<sse2_lanes>>(X, S, sums, sample, stats);
}

bool gmi_cull_sums_sse2(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,
                        const double* n_re, const double* n_im, double N, double* sums, const cull_sample* sample,
                        cull_stats* stats)
{
    return gmi_cull_sums<sse2_lanes, scalar_exp<sse2_lanes>>(X, S, B, D, n_re, n_im, N, sums, sample, stats);
}

bool mc_cull_sums_sse2_exp(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                           double N, double* sums, const cull_sample* sample, cull_stats* stats)
{
    // Unlike scalar_exp, this exp takes no lane parameter, so the lanes are named once.
    return mc_cull_sums<sse2_lanes, sse2_vector_exp>(X, S, D, n_re, n_im, N, sums, sample, stats);
}

bool bound_cull_sums_sse2_exp(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                              cull_stats* stats)
{
    return bound_cull_sums<sse2_lanes, sse2_vector_exp>(X, S, sums, sample, stats);
}

bool gmi_cull_sums_sse2_exp(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,
                            const double* n_re, const double* n_im, double N, double* sums, const cull_sample* sample,
                            cull_stats* stats)
{
    return gmi_cull_sums<sse2_lanes, sse2_vector_exp>(X, S, B, D, n_re, n_im, N, sums, sample, stats);
}
