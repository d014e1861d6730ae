// The plug-in sorvane_gmi: the Monte Carlo estimate of the BICM rate, the
// generalized mutual information with bit-metric decoding, and its per-bit
// parts.
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "host/mex/labels_input.h"
#include "kernels/bit_metric/gmi_fast.h"

#include <cstddef>
#include <memory>

namespace {

const plugin_entry sorvane_gmi_inputs = {5, monte_carlo_real_message, 6, 2};

// The per-bit rates as the second output, a real 1 x m row, bit 1 the most
// significant of the label.
void store_per_bit(mxArray* plhs[], const double* per_bit, int m)
{
    plhs[1] = mxCreateDoubleMatrix(1, m, mxREAL);
    double* out = mxGetPr(plhs[1]);
    for (int k = 0; k < m; ++k)
        out[k] = per_bit[k];
}

void gmi_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(sorvane_gmi_inputs, nlhs, nrhs, prhs);
    const used_dimensions dim = derive_used_dimensions(dims_of(c));
    // The labels and their check's first sightings, the copies and the
    // kernel's arrays, counted before any is created.
    memory_plan plan = machine_memory_plan();
    plan.add(labels_memory, sizeof(int), {2, dim.L});
    plan_inputs(plan, c);
    plan_gmi(plan, c.sim_num, dims_of(c));
    const std::unique_ptr<int[]> labels = checked_labels(nrhs < 6 ? nullptr : prhs[5], dim.L);
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);

    std::unique_ptr<double[]> per_bit;
    guarded_creation([&] { per_bit.reset(new double[dim.m]); }, "not enough memory for the per-bit rates");
    double* out = scalar_output(plhs);
    *out = gmi_fast(H.get(), X.get(), c.noise_power, c.sim_num, dims_of(c), labels.get(), per_bit.get());
    if (nlhs > 1)
        store_per_bit(plhs, per_bit.get(), dim.m);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(gmi_body, nullptr, nlhs, plhs, nrhs, prhs);
}
