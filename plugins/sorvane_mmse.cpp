// The plug-in sorvane_mmse: sorvane's Monte Carlo mutual information and,
// on the same draws, the MMSE matrix of the input,
//   E = (1/(L sim_num)) sum_t sum_i m_it m_it^H,
// m_it the error of the posterior mean of candidate i's draw t
// (kernels/mmse/mmse_plain.h).
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "kernels/mmse/mmse_fast.h"
#include "kernels/monte_carlo/mutual_info_fast.h"

#include <complex>
#include <cstddef>
#include <memory>

namespace {

// sorvane's inputs and checks, with one or two outputs.
const plugin_entry mmse_inputs = {5, monte_carlo_real_message, 0, 2};

const char* const E_memory = "not enough memory for E";

// The second output, the N' x N' complex double E, column-major from the
// kernel's row-major E: element (a, b) at a + b N'.
void store_E(mxArray* plhs[], const std::complex<double>* E, int Np)
{
    plhs[1] = mxCreateDoubleMatrix(Np, Np, mxCOMPLEX);
    double* re = mxGetPr(plhs[1]);
    double* im = mxGetPi(plhs[1]);
    for (int a = 0; a < Np; ++a)
        for (int b = 0; b < Np; ++b) {
            const std::ptrdiff_t out = a + static_cast<std::ptrdiff_t>(b) * Np;
            const std::complex<double> e = E[static_cast<std::ptrdiff_t>(a) * Np + b];
            re[out] = e.real();
            im[out] = e.imag();
        }
}

// With one output mi alone, by sorvane's kernel (the same bits, without
// E's sums). The copies, E and the kernel's arrays are counted before any
// is created.
void mmse_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(mmse_inputs, nlhs, nrhs, prhs);
    const kernel_dims k = dims_of(c);
    const int Np = derive_used_dimensions(k).Np;
    const bool with_E = nlhs > 1;
    memory_plan plan = machine_memory_plan();
    plan_inputs(plan, c);
    if (with_E) {
        plan.add(E_memory, sizeof(std::complex<double>), {Np, Np});
        plan_mmse(plan, c.sim_num, k);
    } else {
        plan_mutual_info(plan, c.sim_num, k);
    }
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);
    double* mi = scalar_output(plhs);
    if (!with_E) {
        *mi = mutual_info_fast(H.get(), X.get(), c.noise_power, c.sim_num, k);
        return;
    }
    std::unique_ptr<std::complex<double>[]> E;
    guarded_creation([&] { E.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Np) * Np]); }, E_memory);
    *mi = mmse_fast(H.get(), X.get(), c.noise_power, c.sim_num, k, E.get());
    store_E(plhs, E.get(), Np);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(mmse_body, nullptr, nlhs, plhs, nrhs, prhs);
}
