// The plug-in sorvane: the Monte Carlo estimate of the mutual information.
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "kernels/monte_carlo/mutual_info_fast.h"

double cal_mutual_info_c(complex_row_matrix H, complex_row_matrix X, double noise_power,
                         int sim_num, int Ns, int Nr, int T, int bits)
{
    return mutual_info_fast(H, X, noise_power, sim_num, {Ns, Nr, T, bits});
}

namespace {
double kernel(const kernel_call& c)
{
    return cal_mutual_info_c(c.H, c.X, c.noise_power, c.sim_num, c.Ns, c.Nr, c.T, c.bits);
}
void plan(memory_plan& plan, const checked_sizes& c)
{
    plan_mutual_info(plan, c.sim_num, {c.Ns, c.dim.Nr, c.dim.T, c.dim.bits});
}
const plugin_entry sorvane_entry = {5, monte_carlo_real_message, kernel, plan};
} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_entry(sorvane_entry, nlhs, plhs, nrhs, prhs);
}
