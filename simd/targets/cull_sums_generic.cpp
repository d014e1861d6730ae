// The culling engine in portable C++ with the platform's scalar exp, for any CPU.
#include "simd/dispatch/cull_sums.h"

#include "simd/lanes/generic.h"
#include "simd/exp/scalar.h"

#include "simd/culling/cull_walk.h"

// Each function here binds one culling template to generic_lanes and to the scalar exp made for
// those lanes, then hands on its arguments and returns the template's bool unchanged. Nothing is
// checked, copied or kept on the way, so any precondition on the tables, the noise or the output
// is the template's own.
bool mc_cull_sums_generic(const cull_index& X, const packed_table& S, int D, const double* n_re, const double* n_im,
                          double N, double* sums, const cull_sample* sample, cull_stats* stats)
{
    return mc_cull_sums<generic_lanes, scalar_exp<generic_lanes>>(X, S, D, n_re, n_im, N, sums, sample, stats);
}

bool bound_cull_sums_generic(const cull_index& X, const packed_table& S, double* sums, const cull_sample* sample,
                             cull_stats* stats)
{
    // Neither draws, noise nor N enter: these sums are formed from X and S alone.
    return bound_cull_sums<generic_lanes, scalar_exp<generic_lanes>>(X, S, sums, sample, stats);
}

bool gmi_cull_sums_generic(const cull_index& X, const packed_table& S, const packed_label_bits& B, int D,
                           const double* n_re, const double* n_im, double N, double* sums, const cull_sample* sample,
                           cull_stats* stats)
{
    return gmi_cull_sums<generic_lanes, scalar_exp<generic_lanes>>(X, S, B, D, n_re, n_im, N, sums, sample, stats);
}
