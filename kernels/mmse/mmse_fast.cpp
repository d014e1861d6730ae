#include "kernels/mmse/mmse_fast.h"

#include "core/received_table.h"
#include "kernels/common/steps.h"
#include "kernels/mmse/mmse_plain.h"

#include <cstddef>

double mmse_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                 const kernel_dims& k, std::complex<double>* E, const fast_options& o)
{
    return mmse_plain(H, X, noise_power, sim_num, k, E, o.fill);
}

void plan_mmse(memory_plan& plan, int, const kernel_dims& k, sum_engine, int)
{
    const used_dimensions dim = derive_used_dimensions(k);
    plan_noise_vector(plan, dim.Mp);
    plan.add("not enough memory for the MMSE sums", sizeof(std::complex<double>),
             {4, static_cast<std::ptrdiff_t>(dim.Np) * dim.Np});
    plan_received_table(plan, dim.L, dim.Mp);
}
