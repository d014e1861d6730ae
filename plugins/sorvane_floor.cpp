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

const plugin_entry sorvane_floor_inputs = {4, bound_real_message};

// The copies and the kernel's arrays are counted before any is created.
void sorvane_floor_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(sorvane_floor_inputs, nlhs, nrhs, prhs);
    memory_plan plan = machine_memory_plan();
    plan_inputs(plan, c);
    plan_lower_bound(plan, dims_of(c));
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);
    double* out = scalar_output(plhs);
    *out = cal_mutual_info_c(H.get(), X.get(), c.noise_power, c.Ns, c.dim.Nr, c.dim.T, c.dim.bits);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(sorvane_floor_body, nullptr, nlhs, plhs, nrhs, prhs);
}
