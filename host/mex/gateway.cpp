#include "host/mex/gateway.h"

#include "core/dimensions.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// The host's arrays are indexed with 32-bit element indices: every size and
// every product of sizes that is read must stay below 2^31.
constexpr std::size_t index_limit = std::size_t(1) << 31;
constexpr double count_limit = 2147483648.0;

const char* const inputs_memory = "not enough memory for chnl_eq and sym_mod_mat";

const char* const input_names[] = {"chnl_eq", "sym_mod_mat", "noise_power", "Ns", "sim_num"};

[[noreturn]] void refuse(const std::string& text) { throw call_error(text); }

bool is_full_double(const mxArray* a) { return mxIsDouble(a) && !mxIsSparse(a); }

bool count_ok(int count, int least, int most) { return count >= least && count <= (most > least ? most : least); }

} // namespace

checked_sizes check_inputs(const plugin_entry& plugin, int nlhs, int nrhs, const mxArray* prhs[])
{
    if (!count_ok(nrhs, plugin.inputs, plugin.most_inputs))
        refuse("number of inputs errors)");
    if (!count_ok(nlhs, 1, plugin.most_outputs))
        refuse("number of outputs errors");
    if (!mxIsComplex(prhs[0]))
        refuse("chnl_eq and sym_mod_mat must be complex");
    if (!mxIsComplex(prhs[1]))
        refuse("chnl_eq and sym_mod_mat must be complex");
    for (int p = 2; p < plugin.inputs; ++p)
        if (mxIsComplex(prhs[p]))
            refuse(plugin.real_message);

    // Beyond this point the data are read as doubles, and the first element of
    // every scalar input is read.
    for (int p = 0; p < plugin.inputs; ++p)
        if (!is_full_double(prhs[p]))
            refuse(std::string(input_names[p]) + (p < 2 ? " must be a full double matrix"
                                                         : " must be a full double scalar"));
    for (int p = 2; p < plugin.inputs; ++p)
        if (mxGetNumberOfElements(prhs[p]) == 0)
            refuse(std::string(input_names[p]) + " must not be empty");

    // The data pointers are taken before the sizes, in the order of the
    // checks: Octave's separate-complex view of an array is made on the
    // first such call, and this order keeps its memory flat over calls.
    checked_sizes c;
    c.H_re = mxGetPr(prhs[0]);
    c.H_im = mxGetPi(prhs[0]);
    const std::size_t M_size = mxGetM(prhs[0]);
    const std::size_t N_size = mxGetN(prhs[0]);
    if (N_size == 0)
        refuse("chnl_eq must have at least one column");
    if (M_size >= index_limit || N_size >= index_limit || M_size * N_size >= index_limit)
        refuse("chnl_eq must have fewer than 2^31 elements");

    c.X_re = mxGetPr(prhs[1]);
    c.X_im = mxGetPi(prhs[1]);
    const std::size_t K_size = mxGetM(prhs[1]);
    if (K_size == 0)
        refuse("sym_mod_mat must have at least one row");
    if (mxGetN(prhs[1]) < N_size)
        refuse("sym_mod_mat must have at least as many columns as chnl_eq");
    if (K_size >= index_limit || K_size * N_size >= index_limit)
        refuse("sym_mod_mat must have fewer than 2^31 elements in the columns of chnl_eq");

    c.M = static_cast<int>(M_size);
    c.N = static_cast<int>(N_size);
    c.K = static_cast<int>(K_size);

    c.noise_power = mxGetPr(prhs[2])[0];

    const double Ns_value = mxGetPr(prhs[3])[0];
    if (!std::isfinite(Ns_value) || std::trunc(Ns_value) < 1.0 || std::trunc(Ns_value) > c.N)
        refuse("Ns must be finite and between 1 and the number of columns of chnl_eq");
    c.Ns = static_cast<int>(Ns_value);
    c.dim = derive_entry_dimensions(c.M, c.N, c.K, c.Ns);

    c.sim_num = 0;
    if (plugin.inputs == 5) {
        const double sim_value = mxGetPr(prhs[4])[0];
        if (!std::isfinite(sim_value) || sim_value < 0.0 || sim_value >= count_limit)
            refuse("sim_num must be finite, not negative and below 2^31");
        c.sim_num = static_cast<int>(sim_value);
    }
    // Implied by the size limits (N'*bits <= log2 K < 31); kept so that
    // 2^(N'*bits) can never overflow the candidate count.
    if (static_cast<long long>(c.Ns) * c.dim.T * c.dim.bits >= 31)
        refuse("sym_mod_mat must give fewer than 2^31 candidates");
    return c;
}

void copy_inputs(const checked_sizes& c, complex_rows& H, complex_rows& X)
{
    const int M = c.M;
    const int N = c.N;
    const int K = c.K;
    guarded_creation([&] {
        H.create(M, N);
        X.create(K, N);
    }, inputs_memory);

    // Column-major host data, element (j, col) at index j + col*rows.
    const complex_row_matrix h = H.get();
    for (int col = 0; col < N; ++col)
        for (int j = 0; j < M; ++j) {
            const std::ptrdiff_t index = j + static_cast<std::ptrdiff_t>(col) * M;
            h[j][col] = std::complex<double>(c.H_re[index], c.H_im[index]);
        }
    const complex_row_matrix x = X.get();
    for (int col = 0; col < N; ++col)
        for (int j = 0; j < K; ++j) {
            const std::ptrdiff_t index = j + static_cast<std::ptrdiff_t>(col) * K;
            x[j][col] = std::complex<double>(c.X_re[index], c.X_im[index]);
        }
}

void plan_inputs(memory_plan& plan, const checked_sizes& c)
{
    plan.add_complex_rows(inputs_memory, c.M, c.N);
    plan.add_complex_rows(inputs_memory, c.K, c.N);
}

namespace {

void call(const plugin_entry& plugin, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs(plugin, nlhs, nrhs, prhs);
    memory_plan plan = machine_memory_plan();
    plan_inputs(plan, c);
    plugin.plan(plan, c);
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);

    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    double* out = mxGetPr(plhs[0]);
    const kernel_call k = {H.get(), X.get(), c.noise_power, c.sim_num, c.Ns, c.dim.Nr, c.dim.T, c.dim.bits};
    out[0] = plugin.kernel(k);
    H.release();
    X.release();
}

void kernel_body(const void* context, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    call(*static_cast<const plugin_entry*>(context), nlhs, plhs, nrhs, prhs);
}

} // namespace

void run_entry(const plugin_entry& plugin, int nlhs, mxArray* plhs[], int nrhs,
               const mxArray* prhs[])
{
    run_guarded(kernel_body, &plugin, nlhs, plhs, nrhs, prhs);
}
