// The Monte Carlo row sums in portable C++: blocks of four lanes in plain
// doubles, for any CPU.
#include "mc_rows.h"

#include "core/lanes_generic.h"

#include "mc_rows_impl.h"

void mc_row_sums_generic(const packed_table& S, const double* n_re, const double* n_im, double* sums)
{
    mc_row_sums<generic_lanes>(S, n_re, n_im, sums);
}
