// The plug-in sorvane_floor: the closed-form lower bound on the mutual
// information.
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "kernels/lower_bound/lower_bound_fast.h"

double cal_mutual_info_c(complex_row_matrix H, complex_row_matrix X, double noise_power,
                         int Ns, int Nr, int T, int bits)
{
    return lower_bound_fast(H, X, noise_power, {Ns, Nr, T, bits});
}

namespace {
double kernel(const kernel_call& c)
{
    return cal_mutual_info_c(c.H, c.X, c.noise_power, c.Ns, c.Nr, c.T, c.bits);
}
void plan(memory_plan& plan, const checked_sizes& c) { plan_lower_bound(plan, {c.Ns, c.dim.Nr, c.dim.T, c.dim.bits}); }
const plugin_entry sorvane_floor_entry = {4, bound_real_message, kernel, plan};
} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_entry(sorvane_floor_entry, nlhs, plhs, nrhs, prhs);
}
