#include "host/mex/gateway.h"

#include "core/call_checks.h"

#include <cstddef>
#include <string>

namespace {

const char* const inputs_memory = "not enough memory for chnl_eq and sym_mod_mat";

const char* const input_names[] = {"chnl_eq", "sym_mod_mat", "noise_power", "Ns", "sim_num"};

[[noreturn]] void refuse(const std::string& text) { throw refusal(text); }

bool is_full_double(const mxArray* a) { return mxIsDouble(a) && !mxIsSparse(a); }

bool count_ok(int count, int least, int most) { return count >= least && count <= (most > least ? most : least); }

// The checks of the call's counts and of its first `inputs` inputs' kinds:
// complexity, class, and a first element for every scalar.
void check_kinds(const plugin_entry& plugin, int nlhs, int nrhs, const mxArray* prhs[])
{
    if (!count_ok(nrhs, plugin.inputs, plugin.most_inputs))
        refuse("number of inputs errors)");
    if (!count_ok(nlhs, plugin.least_outputs, plugin.most_outputs))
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
}

} // namespace

checked_sizes check_inputs(const plugin_entry& plugin, int nlhs, int nrhs, const mxArray* prhs[])
{
    check_kinds(plugin, nlhs, nrhs, prhs);
    // The data pointers are taken before the sizes, in the order of the
    // checks: Octave's separate-complex view of an array is made on the
    // first such call, and this order keeps its memory flat over calls.
    checked_sizes c;
    c.H_re = mxGetPr(prhs[0]);
    c.H_im = mxGetPi(prhs[0]);
    const std::size_t M_size = mxGetM(prhs[0]);
    const std::size_t N_size = mxGetN(prhs[0]);
    check_channel_sizes(M_size, N_size);

    c.X_re = mxGetPr(prhs[1]);
    c.X_im = mxGetPi(prhs[1]);
    const std::size_t K_size = mxGetM(prhs[1]);
    check_candidate_sizes(K_size, mxGetN(prhs[1]), N_size);

    c.M = static_cast<int>(M_size);
    c.N = static_cast<int>(N_size);
    c.K = static_cast<int>(K_size);
    c.noise_power = mxGetPr(prhs[2])[0];
    c.Ns = checked_Ns(mxGetPr(prhs[3])[0], c.N);
    c.sim_num = plugin.inputs == 5 ? checked_sim_num(mxGetPr(prhs[4])[0]) : 0;
    c.dim = checked_dimensions(c.M, c.N, c.K, c.Ns);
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

double* scalar_output(mxArray* plhs[])
{
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    return mxGetPr(plhs[0]);
}
