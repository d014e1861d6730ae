#include "kernels/rates/rates_fast.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/common/steps.h"
#include "kernels/rates/rate_sums.h"
#include "kernels/rates/rates_plain.h"

void rates_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                const rates_input& in, rates_result& out, const fast_options& o)
{
    rates_plain(H, X, noise_power, k, in, out, o.fill);
}

void plan_rates(memory_plan& plan, const kernel_dims& k, const rates_input& in, int)
{
    const used_dimensions dim = derive_used_dimensions(k);
    plan_noise_vector(plan, dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_rate_accumulator(plan, in.noise);
}
