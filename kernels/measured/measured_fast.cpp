#include "kernels/measured/measured.h"

void measured_fast(const complex_row_matrix S, const complex_row_matrix, int L, int Mp, int, int m, int T,
                   const measured_input& in, rates_result& out, const fast_options&)
{
    measured_plain(S, L, Mp, m, T, in, out);
}

void plan_measured(memory_plan&, int, int, int, const measured_input&) {}
