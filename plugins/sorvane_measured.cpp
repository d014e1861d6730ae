// The plug-in sorvane_measured: the rates of measured samples under a
// Gaussian auxiliary channel q(y | x) = CN(H x, Sigma), H and Sigma given or
// estimated from the samples (kernels/measured/measured_call.h): the
// empirical MI, the bit-metric rate (GMI, its per-bit parts, NGMI), the
// channel and noise taken, s and the count of samples used.
#include "core/call_checks.h"
#include "host/mex/gateway.h"
#include "host/mex/labels_input.h"
#include "host/mex/options.h"
#include "kernels/measured/measured_call.h"

#include <climits>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace {

enum { channel, noise, probs, labels, s, batches, nonfinite, option_count };
const char* const names[option_count] = {"channel", "noise", "probs", "labels", "s", "batches", "nonfinite"};

const char* const sent_memory = "not enough memory for sent";
const char* const samples_memory = "not enough memory for the samples";
const char* const inputs_memory = "not enough memory for the candidates, channel and noise";
const char* const outputs_memory = "not enough memory for the outputs";

using complex_array = std::unique_ptr<std::complex<double>[]>;

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

// A host array read in column-major order: element (r, c) at r + c rows;
// im null for a real array.
struct host_matrix {
    const double* re;
    const double* im;
    std::size_t rows;
    std::size_t cols;

    std::complex<double> at(std::size_t r, std::size_t c) const
    {
        const std::size_t i = r + c * rows;
        return {re[i], im == nullptr ? 0.0 : im[i]};
    }
};

// A real or complex full double matrix; its data pointers are taken
// before its sizes (the order of gateway.cpp's check_inputs).
host_matrix checked_matrix(const mxArray* a, const char* name)
{
    if (!mxIsDouble(a) || mxIsSparse(a))
        refuse(std::string(name) + " must be a full double matrix");
    host_matrix m;
    m.re = mxGetPr(a);
    m.im = mxIsComplex(a) ? mxGetPi(a) : nullptr;
    m.rows = mxGetM(a);
    m.cols = mxGetN(a);
    return m;
}

// What the call's options choose, checked in their order of kind: the
// noise model, s, nonfinite.
struct choices {
    noise_model model = noise_model::full;
    double s = 1.0;
    bool optimise_s = false;
    bool exclude = false;
};

// The option's char row, lower case, or false where it is none.
bool option_text(const mxArray* a, char* text, std::size_t capacity)
{
    return a != nullptr && mxIsChar(a) && lower_char_row(a, text, capacity);
}

choices checked_choices(const mxArray* const v[])
{
    choices c;
    char text[16];
    if (option_text(v[noise], text, sizeof text)) {
        const char* const models[3] = {"full", "diagonal", "scalar"};
        const noise_model kinds[3] = {noise_model::full, noise_model::diagonal, noise_model::scalar};
        int k = 0;
        while (k < 3 && std::strcmp(text, models[k]) != 0)
            ++k;
        if (k == 3)
            refuse(noise_choice_message);
        c.model = kinds[k];
    } else if (v[noise] != nullptr) {
        if (mxIsChar(v[noise]) || !mxIsDouble(v[noise]) || mxIsSparse(v[noise]))
            refuse(noise_choice_message);
        c.model = noise_model::given;
    }
    if (option_text(v[s], text, sizeof text)) {
        if (std::strcmp(text, "optimise") != 0 && std::strcmp(text, "optimize") != 0)
            refuse(s_choice_message);
        c.optimise_s = true;
    } else if (v[s] != nullptr) {
        if (mxIsChar(v[s]))
            refuse(s_choice_message);
        c.s = checked_s(option_scalar(v[s], "s"));
    }
    if (option_text(v[nonfinite], text, sizeof text)) {
        if (std::strcmp(text, "refuse") != 0 && std::strcmp(text, "exclude") != 0)
            refuse(nonfinite_choice_message);
        c.exclude = std::strcmp(text, "exclude") == 0;
    } else if (v[nonfinite] != nullptr) {
        refuse(nonfinite_choice_message);
    }
    return c;
}

// The inputs' kinds and sizes, and the dimensions they give.
struct call_sizes {
    host_matrix Y;
    host_matrix X;
    host_matrix H;               // rows 0 where no channel is given
    host_matrix Sigma;           // rows 0 where the noise is not given
    kernel_dims k;
    used_dimensions dim;
    int n;
};

// The fixed inputs' kinds, in their order.
call_sizes fixed_inputs(const mxArray* prhs[], double& Ns)
{
    call_sizes z = {};
    z.Y = checked_matrix(prhs[0], "Y");
    if (mxIsComplex(prhs[1]))
        refuse("sent must be real");
    if (!mxIsDouble(prhs[1]) || mxIsSparse(prhs[1]))
        refuse("sent must be a full double vector");
    z.X = checked_matrix(prhs[2], "sym_mod_mat");
    Ns = option_scalar(prhs[3], "Ns");
    return z;
}

// The sizes, Ns and the options' arrays, in this order.
void check_sizes(call_sizes& z, double Ns, const mxArray* prhs[], const mxArray* const v[], const choices& c)
{
    check_sample_sizes(z.Y.rows, z.Y.cols);
    input_names n = measured_mex_names;
    std::size_t N = z.X.cols;
    if (v[channel] != nullptr) {
        z.H = checked_matrix(v[channel], "channel");
        check_measured_channel_rows(z.H.rows, z.Y.rows);
        N = z.H.cols;
    } else {
        n.H = n.X;
    }
    check_channel_sizes(z.Y.rows, N, n);
    check_candidate_sizes(z.X.rows, z.X.cols, N, n);
    const int M = static_cast<int>(z.Y.rows);
    const int ns = checked_Ns(Ns, static_cast<int>(N), n);
    const entry_dimensions d = checked_dimensions(M, static_cast<int>(N), static_cast<int>(z.X.rows), ns, n);
    z.k = {ns, d.Nr, d.T, d.bits};
    z.dim = derive_used_dimensions(z.k);
    check_receive_dimensions(z.dim.Mp, d.T);
    z.n = static_cast<int>(z.Y.cols);
    check_sent_count(mxGetNumberOfElements(prhs[1]), mxGetM(prhs[1]) == 1 || mxGetN(prhs[1]) == 1, z.n);
    if (c.model == noise_model::given) {
        z.Sigma = checked_matrix(v[noise], "noise");
        check_noise_matrix_size(z.Sigma.rows, z.Sigma.cols, z.Y.rows);
    }
    if (v[probs] != nullptr)
        check_probs_array(v[probs], z.dim.L);
}

// Whether sample k's used rows are all finite.
bool finite_sample(const host_matrix& Y, int k, int Mp)
{
    for (int r = 0; r < Mp; ++r) {
        const std::complex<double> y = Y.at(r, k);
        if (!std::isfinite(y.real()) || !std::isfinite(y.imag()))
            return false;
    }
    return true;
}

// The used samples' rows 0..M'-1, sample-major, and their sent indices,
// in order: sent is compacted in place.
void copy_samples(const call_sizes& z, const bool* finite, int* sent, std::complex<double>* y)
{
    const int Mp = z.dim.Mp;
    int used = 0;
    for (int k = 0; k < z.n; ++k) {
        if (!finite[k])
            continue;
        for (int r = 0; r < Mp; ++r)
            y[static_cast<std::ptrdiff_t>(used) * Mp + r] = z.Y.at(r, k);
        sent[used++] = sent[k];
    }
}

// The leading rows x cols block of a host matrix, row-major, refused by
// `message` where an entry is not finite.
void copy_block(const host_matrix& a, int rows, int cols, std::complex<double>* out, const char* message)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::complex<double> e = a.at(r, c);
            if (!std::isfinite(e.real()) || !std::isfinite(e.imag()))
                refuse(message);
            out[static_cast<std::ptrdiff_t>(r) * cols + c] = e;
        }
}

// A rows x cols complex output from a row-major array.
mxArray* complex_output(const std::complex<double>* a, int rows, int cols)
{
    mxArray* m = mxCreateDoubleMatrix(rows, cols, mxCOMPLEX);
    double* re = mxGetPr(m);
    double* im = mxGetPi(m);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::ptrdiff_t out = r + static_cast<std::ptrdiff_t>(c) * rows;
            const std::complex<double> e = a[static_cast<std::ptrdiff_t>(r) * cols + c];
            re[out] = e.real();
            im[out] = e.imag();
        }
    return m;
}

mxArray* real_output(const double* v, int count)
{
    mxArray* m = mxCreateDoubleMatrix(1, count, mxREAL);
    double* out = mxGetPr(m);
    for (int k = 0; k < count; ++k)
        out[k] = v[k];
    return m;
}

// The struct of fields mi, gmi, per_bit, ngmi, channel, noise, s, samples,
// then with batches mi_se, gmi_se, ngmi_se.
void store_outcome(mxArray* plhs[], const measured_outcome& o, const used_dimensions& dim, int used, bool se)
{
    const char* fields[11] = {"mi", "gmi", "per_bit", "ngmi", "channel", "noise", "s", "samples",
                              "mi_se", "gmi_se", "ngmi_se"};
    const rates_result& r = o.rates;
    const double samples = used;
    plhs[0] = mxCreateStructMatrix(1, 1, se ? 11 : 8, fields);
    mxSetFieldByNumber(plhs[0], 0, 0, real_output(&r.mi, 1));
    mxSetFieldByNumber(plhs[0], 0, 1, real_output(&r.gmi, 1));
    mxSetFieldByNumber(plhs[0], 0, 2, real_output(r.per_bit, dim.m));
    mxSetFieldByNumber(plhs[0], 0, 3, real_output(&r.ngmi, 1));
    mxSetFieldByNumber(plhs[0], 0, 4, complex_output(o.channel, dim.Mp, dim.Np));
    mxSetFieldByNumber(plhs[0], 0, 5, complex_output(o.noise, dim.Mp, dim.Mp));
    mxSetFieldByNumber(plhs[0], 0, 6, real_output(&o.s, 1));
    mxSetFieldByNumber(plhs[0], 0, 7, real_output(&samples, 1));
    if (!se)
        return;
    mxSetFieldByNumber(plhs[0], 0, 8, real_output(&r.mi_se, 1));
    mxSetFieldByNumber(plhs[0], 0, 9, real_output(&r.gmi_se, 1));
    mxSetFieldByNumber(plhs[0], 0, 10, real_output(&r.ngmi_se, 1));
}

// The arrays of a call beside its priors and labels, each created once
// planned.
struct call_arrays {
    std::unique_ptr<int[]> sent;
    std::unique_ptr<bool[]> finite;
    complex_array y, H, Sigma, H_out, Sigma_out;
    complex_rows X;
    std::unique_ptr<double[]> per_bit;
};

// sent read and checked against the priors, the samples used counted
// (refused where too few), into the problem.
int read_samples(const call_sizes& z, const mxArray* sent, const choices& c, bool channel_given,
                 memory_plan& plan, call_arrays& a, measured_problem& p)
{
    plan.add(sent_memory, sizeof(int), {z.n});
    plan.add(sent_memory, sizeof(bool), {z.n});
    guarded_creation([&] {
        a.sent.reset(new int[z.n]);
        a.finite.reset(new bool[z.n]);
    }, sent_memory);
    read_sent(mxGetPr(sent), z.n, z.dim.L, a.sent.get());
    check_sent_priors(a.sent.get(), z.n, p.probs);
    for (int k = 0; k < z.n; ++k)
        a.finite[k] = finite_sample(z.Y, k, z.dim.Mp);
    const int used = used_samples(a.finite.get(), z.n, c.exclude);
    check_sample_count(used, channel_given ? 0 : z.dim.Np + 1,
                       c.model == noise_model::given ? 0 : fewest_samples(c.model, z.dim.Mp, z.dim.Np));
    return used;
}

// The samples, candidates, channel and noise copied, each block checked,
// and the outputs' arrays, all planned first.
void copy_call(const call_sizes& z, memory_plan& plan, call_arrays& a, measured_problem& p)
{
    const int Mp = z.dim.Mp, Np = z.dim.Np;
    plan.add(samples_memory, sizeof(std::complex<double>), {p.n, Mp});
    plan.add_complex_rows(inputs_memory, z.dim.L, Np);
    plan.add(inputs_memory, sizeof(std::complex<double>), {Mp, Np + Mp});
    plan.add(outputs_memory, sizeof(std::complex<double>), {Mp, Np + Mp});
    plan.add(outputs_memory, sizeof(double), {z.dim.m});
    plan_measured_rates(plan, p);
    guarded_creation([&] { a.y.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(p.n) * Mp]); },
                     samples_memory);
    guarded_creation([&] {
        a.X.create(z.dim.L, Np);
        a.H.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Np]);
        a.Sigma.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Mp]);
    }, inputs_memory);
    guarded_creation([&] {
        a.H_out.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Np]);
        a.Sigma_out.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(Mp) * Mp]);
        a.per_bit.reset(new double[z.dim.m > 0 ? z.dim.m : 1]);
    }, outputs_memory);
    copy_samples(z, a.finite.get(), a.sent.get(), a.y.get());
    for (int i = 0; i < z.dim.L; ++i)
        for (int c = 0; c < Np; ++c)
            a.X.get()[i][c] = z.X.at(i, c);
    p.y = a.y.get();
    p.X = a.X.get();
    if (z.H.rows > 0) {
        copy_block(z.H, Mp, Np, a.H.get(), channel_finite_message);
        p.channel = a.H.get();
    }
    if (p.noise == noise_model::given) {
        copy_block(z.Sigma, Mp, Mp, a.Sigma.get(), noise_finite_message);
        if (!is_hermitian(a.Sigma.get(), Mp))
            refuse(noise_hermitian_message);
        p.noise_matrix = a.Sigma.get();
    }
}

void measured_body(const void*, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 4)
        refuse("number of inputs errors)");
    if (nlhs > 1)
        refuse("number of outputs errors");
    double Ns = 0.0;
    call_sizes z = fixed_inputs(prhs, Ns);
    const mxArray* v[option_count];
    read_options(nrhs, prhs, 4, {names, option_count}, v);
    const choices c = checked_choices(v);
    check_sizes(z, Ns, prhs, v, c);

    memory_plan plan = machine_memory_plan();
    plan.add(probs_memory, sizeof(double), {z.dim.L});
    plan.add(labels_memory, sizeof(int), {2, z.dim.L});
    const std::unique_ptr<double[]> pr = checked_probs(v[probs], z.dim.L);
    const std::unique_ptr<int[]> l = checked_labels(v[labels], z.dim.L);
    measured_problem p = {};
    p.k = z.k;
    p.probs = pr.get();
    p.labels = l.get();
    p.noise = c.model;
    p.s = c.s;
    p.optimise_s = c.optimise_s;
    p.rates = {true, true, false};
    call_arrays a;
    p.n = read_samples(z, prhs[1], c, v[channel] != nullptr, plan, a, p);
    p.sent = a.sent.get();
    if (v[batches] != nullptr)
        p.batches = checked_sample_batches(option_scalar(v[batches], "batches"), p.n);
    copy_call(z, plan, a, p);

    measured_outcome o;
    o.rates.per_bit = a.per_bit.get();
    o.channel = a.H_out.get();
    o.noise = a.Sigma_out.get();
    measured_rates(p, o);
    store_outcome(plhs, o, z.dim, p.n, p.batches > 0);
}

} // namespace

extern "C" SORVANE_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                               const mxArray* prhs[])
{
    run_guarded(measured_body, nullptr, nlhs, plhs, nrhs, prhs);
}
