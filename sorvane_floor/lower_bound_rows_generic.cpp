// The lower bound's inner sums in portable C++: blocks of four lanes in plain
// doubles, for any CPU.
#include "lower_bound_rows.h"

#include "core/lanes_generic.h"

#include "lower_bound_rows_impl.h"

void lower_bound_inner_sums_generic(const packed_table& S, double* inner, double* threshold)
{
    lower_bound_inner_sums<generic_lanes>(S, inner, threshold);
}
