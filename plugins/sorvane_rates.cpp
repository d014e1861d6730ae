// The plug-in sorvane_rates: every rate of a link from one set of noise
// vectors, for candidates sent with priors: the mutual information, the
// bit-metric rate (GMI, its per-bit parts, NGMI) and the lower bound, over
// random draws or the Gauss-Hermite rule (kernels/rates/rates.h).
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "host/mex/labels_input.h"
#include "host/mex/options.h"
#include "kernels/rates/rates_fast.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// sorvane's first four inputs and their checks; any number of options; the
// struct may go to ans.
const plugin_entry rates_inputs = {4, bound_real_message, INT_MAX, 1, 0};

enum { draws, quadrature, probs, labels, batches, rates, option_count };
const char* const names[option_count] = {"draws", "quadrature", "probs", "labels", "batches", "rates"};

const char* const per_bit_memory = "not enough memory for the per-bit rates";

// One rate's name into the choice, without regard to case.
void choose_rate(const mxArray* a, rate_choice& c, bool given[3])
{
    const char* const known[3] = {"mi", "gmi", "bound"};
    char name[8];
    int r = lower_char_row(a, name, sizeof name) ? 0 : 3;
    while (r < 3 && std::strcmp(name, known[r]) != 0)
        ++r;
    if (r == 3)
        throw refusal("rates must name mi, gmi or bound: a char row vector such as 'mi' or a cell of them");
    if (given[r])
        throw refusal(std::string("rates must not name a rate twice: '") + known[r] + "' is repeated");
    given[r] = true;
    (r == 0 ? c.mi : r == 1 ? c.gmi : c.bound) = true;
}

// The rates asked for: one name or a non-empty cell of distinct names;
// all three without the option.
rate_choice checked_rates(const mxArray* a)
{
    if (a == nullptr)
        return {};
    rate_choice c = {false, false, false};
    bool given[3] = {false, false, false};
    if (!mxIsCell(a)) {
        choose_rate(a, c, given);
        return c;
    }
    const std::size_t count = mxGetNumberOfElements(a);
    if (count == 0)
        throw refusal("rates must name at least one of mi, gmi and bound");
    for (std::size_t k = 0; k < count; ++k)
        choose_rate(mxGetCell(a, k), c, given);
    return c;
}

// The options' values that need no work space, checked in this order: the
// choice of noise, draws or quadrature, batches, the priors' array, rates.
rates_input checked_options(const mxArray* const v[], const used_dimensions& dim)
{
    check_noise_choice(v[draws] != nullptr, v[quadrature] != nullptr, v[batches] != nullptr);
    rates_input in = {nullptr, nullptr, {}, {}};
    if (v[draws] != nullptr)
        in.noise.draws = checked_draws(option_scalar(v[draws], "draws"));
    else
        in.noise.quadrature = checked_quadrature(option_scalar(v[quadrature], "quadrature"), dim.Mp);
    if (v[batches] != nullptr)
        in.noise.batches = checked_batches(option_scalar(v[batches], "batches"), in.noise.draws);
    if (v[probs] != nullptr)
        check_probs_array(v[probs], dim.L);
    in.rates = checked_rates(v[rates]);
    return in;
}

// The struct of the rates asked for, in the order mi, gmi, per_bit, ngmi,
// bound, entropy, then with batches mi_se, gmi_se, ngmi_se.
void store_rates(mxArray* plhs[], const rates_input& in, const rates_result& r, int m)
{
    const rate_choice& c = in.rates;
    const bool se = in.noise.batches > 0;
    const char* fields[9];
    double values[9];
    int count = 0;
    int per_bit_field = -1;
    const auto add = [&](bool wanted, const char* name, double v) {
        if (wanted) {
            fields[count] = name;
            values[count++] = v;
        }
    };
    add(c.mi, "mi", r.mi);
    add(c.gmi, "gmi", r.gmi);
    if (c.gmi)
        per_bit_field = count;
    add(c.gmi, "per_bit", 0.0);
    add(c.gmi, "ngmi", r.ngmi);
    add(c.bound, "bound", r.bound);
    add(true, "entropy", r.entropy);
    add(c.mi && se, "mi_se", r.mi_se);
    add(c.gmi && se, "gmi_se", r.gmi_se);
    add(c.gmi && se, "ngmi_se", r.ngmi_se);
    plhs[0] = mxCreateStructMatrix(1, 1, count, fields);
    for (int f = 0; f < count; ++f) {
        mxArray* v = mxCreateDoubleMatrix(1, f == per_bit_field ? m : 1, mxREAL);
        double* out = mxGetPr(v);
        if (f == per_bit_field)
            for (int k = 0; k < m; ++k)
                out[k] = r.per_bit[k];
        else
            out[0] = values[f];
        mxSetFieldByNumber(plhs[0], 0, f, v);
    }
}

void rates_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(rates_inputs, nlhs, nrhs, prhs);
    const used_dimensions dim = derive_used_dimensions(dims_of(c));
    const mxArray* v[option_count];
    read_options(nrhs, prhs, 4, {names, option_count}, v);
    rates_input in = checked_options(v, dim);

    // The priors and labels are read first, as the kernel's plan depends on
    // the priors' support; then the per-bit rates, the copies and the
    // kernel's arrays are counted before any is created.
    memory_plan plan = machine_memory_plan();
    plan.add(probs_memory, sizeof(double), {dim.L});
    plan.add(labels_memory, sizeof(int), {2, dim.L});
    const std::unique_ptr<double[]> p = checked_probs(v[probs], dim.L);
    const std::unique_ptr<int[]> l = checked_labels(v[labels], dim.L);
    in.probs = p.get();
    in.labels = l.get();
    plan.add(per_bit_memory, sizeof(double), {dim.m});
    plan_inputs(plan, c);
    plan_rates(plan, dims_of(c), in);

    std::unique_ptr<double[]> per_bit;
    guarded_creation([&] { per_bit.reset(new double[dim.m]); }, per_bit_memory);
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);

    rates_result r;
    r.per_bit = per_bit.get();
    rates_fast(H.get(), X.get(), c.noise_power, dims_of(c), in, r);
    store_rates(plhs, in, r, dim.m);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(rates_body, nullptr, nlhs, plhs, nrhs, prhs);
}
