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

const plugin_entry sorvane_inputs = {5, monte_carlo_real_message};

// The copies and the kernel's arrays are counted before any is created.
void sorvane_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(sorvane_inputs, nlhs, nrhs, prhs);
    memory_plan plan = machine_memory_plan();
    plan_inputs(plan, c);
    plan_mutual_info(plan, c.sim_num, dims_of(c));
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);
    double* out = scalar_output(plhs);
    *out = cal_mutual_info_c(H.get(), X.get(), c.noise_power, c.sim_num, c.Ns, c.dim.Nr, c.dim.T, c.dim.bits);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(sorvane_body, nullptr, nlhs, plhs, nrhs, prhs);
}
