// The plug-in sorvane_gmi: the Monte Carlo estimate of the BICM rate, the
// generalized mutual information with bit-metric decoding, and its per-bit
// parts.
#include "host/mex/gateway.h"
#include "kernels/bit_metric/gmi_fast.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace {

[[noreturn]] void refuse(const std::string& text) { throw call_error(text); }

// printf's text of the arguments, by vsnprintf, which the C++ library's
// std::to_string calls too (so the plug-in imports nothing more).
std::string printed(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The label value as the message shows it.
std::string shown(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    return printed("%.17g", v);
}

const char* const labels_memory = "not enough memory for the labels";

std::string at(std::ptrdiff_t i) { return "labels(" + std::to_string(i + 1) + ")"; }

// The labels input, refused with what is wrong with it, in this order:
// complexity, class, length, shape, then element by element non-integer or
// out of range, then the first repeated value. Without it candidate i
// carries label i - 1.
std::unique_ptr<int[]> checked_labels(int nrhs, const mxArray* prhs[], int L)
{
    std::unique_ptr<int[]> labels;
    guarded_creation([&] { labels.reset(new int[L]); }, labels_memory);
    if (nrhs < 6) {
        for (int i = 0; i < L; ++i)
            labels[i] = i;
        return labels;
    }
    const mxArray* a = prhs[5];
    if (mxIsComplex(a))
        refuse("labels must be real");
    if (!mxIsDouble(a) || mxIsSparse(a))
        refuse("labels must be a full double vector");
    if (mxGetNumberOfElements(a) != static_cast<std::size_t>(L))
        refuse("labels must have one element for each of the L = " + std::to_string(L) +
               " candidates, not " + std::to_string(mxGetNumberOfElements(a)));
    if (mxGetM(a) != 1 && mxGetN(a) != 1)
        refuse("labels must be a vector, not a matrix");
    const double* v = mxGetPr(a);
    for (int i = 0; i < L; ++i) {
        if (!std::isfinite(v[i]) || v[i] != std::trunc(v[i]))
            refuse("labels must be integers: " + at(i) + " is " + shown(v[i]));
        if (v[i] < 0.0 || v[i] > L - 1)
            refuse("labels must be from 0 to L - 1 = " + std::to_string(L - 1) + ": " + at(i) + " is " + shown(v[i]));
        labels[i] = static_cast<int>(v[i]);
    }
    // Where each label was first seen, -1 for none yet.
    std::unique_ptr<int[]> first;
    guarded_creation([&] { first.reset(new int[L]); }, labels_memory);
    for (int i = 0; i < L; ++i)
        first[i] = -1;
    for (int i = 0; i < L; ++i) {
        if (first[labels[i]] >= 0)
            refuse("labels must be distinct: " + at(first[labels[i]]) + " and " + at(i) + " are both " +
                   std::to_string(labels[i]));
        first[labels[i]] = i;
    }
    return labels;
}

const plugin_entry sorvane_gmi_entry = {5, "noise_power,Ns,and sim_num must be real", nullptr, nullptr, 6, 2};

void gmi_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(sorvane_gmi_entry, nlhs, nrhs, prhs);
    const int m = c.Ns * c.dim.T * c.dim.bits;
    const int L = candidate_count(m);
    // The labels and their check's first sightings, the copies and the
    // kernel's arrays, counted before any is created.
    memory_plan plan = machine_memory_plan();
    plan.add(labels_memory, sizeof(int), {2, L});
    plan_inputs(plan, c);
    plan_gmi(plan, c.sim_num, {c.Ns, c.dim.Nr, c.dim.T, c.dim.bits});
    const std::unique_ptr<int[]> labels = checked_labels(nrhs, prhs, L);
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);

    std::unique_ptr<double[]> per_bit;
    guarded_creation([&] { per_bit.reset(new double[m]); }, "not enough memory for the per-bit rates");
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    mxGetPr(plhs[0])[0] = gmi_fast(H.get(), X.get(), c.noise_power, c.sim_num, {c.Ns, c.dim.Nr, c.dim.T, c.dim.bits},
                                    labels.get(), per_bit.get());
    // per_bit: a real 1 x m row, bit 1 the most significant of the label.
    if (nlhs > 1) {
        plhs[1] = mxCreateDoubleMatrix(1, m, mxREAL);
        double* out = mxGetPr(plhs[1]);
        for (int k = 0; k < m; ++k)
            out[k] = per_bit[k];
    }
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(gmi_body, nullptr, nlhs, plhs, nrhs, prhs);
}
