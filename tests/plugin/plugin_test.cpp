// End to end through the built plug-ins: the test program is the host. It
// loads build/sorvane.mexa64 and build/sorvane_floor.mexa64 against the
// stand-in libmx and libmex it is linked with, and calls their mexFunction.
#include "tests/support/fp_environments.h"
#include "tests/support/host.h"
#include "tests/support/reference_estimate.h"
#include "tests/support/reference_gmi.h"
#include "tests/support/reference_mmse.h"
#include "tests/support/reference_measured.h"
#include "tests/support/reference_rates.h"
#include "kernels/lower_bound/lower_bound_plain.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Loads one plug-in from the build directory and returns its mexFunction. A failed dlopen is
// recorded as a test failure with the loader's own message and gives null, so the tests that check
// the pointer first stop with that reason instead of calling through null.
mex_function load(const char* file)
{
    const std::string path = std::string(PLUGIN_DIR) + "/" + file;
    // RTLD_NOW resolves every symbol here, so a libmx or libmex function the host lacks shows up
    // as a load error and not in the middle of a call. RTLD_LOCAL keeps the symbols of each
    // plug-in out of the global scope, which matters because all of them export the same name,
    // mexFunction. The handle is never closed, since the returned pointer needs the library mapped
    // until the program ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    return reinterpret_cast<mex_function>(dlsym(handle, "mexFunction"));
}

// Each accessor loads its plug-in on first use and keeps the pointer in a function-local static. A
// plug-in is therefore loaded once per process and shares its state across tests, and a failed
// load is reported once and gives null from then on.
mex_function sorvane() { static mex_function f = load("sorvane.mexa64"); return f; }
mex_function sorvane_floor() { static mex_function f = load("sorvane_floor.mexa64"); return f; }
mex_function sorvane_seed() { static mex_function f = load("sorvane_seed.mexa64"); return f; }
mex_function sorvane_gmi() { static mex_function f = load("sorvane_gmi.mexa64"); return f; }
mex_function sorvane_rates() { static mex_function f = load("sorvane_rates.mexa64"); return f; }
mex_function sorvane_mmse() { static mex_function f = load("sorvane_mmse.mexa64"); return f; }
mex_function sorvane_measured() { static mex_function f = load("sorvane_measured.mexa64"); return f; }

// The arguments of a valid call: 2 x 2 channel, the 16 QPSK pairs.
struct valid_call {
    // The rows are written out as in a matrix, and the host array is held by an mx_ptr. The raw
    // pointers that tests take with get() are valid only as long as the valid_call they came from.
    mx_ptr H = complex_matrix({{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}});
    mx_ptr X;
    mx_ptr noise_power = real_scalar(0.4);
    mx_ptr Ns = real_scalar(2);
    mx_ptr sim_num = real_scalar(25);
    valid_call() : X(complex_matrix(qpsk_pairs())) {}
};

// Overwrites only the recorded dimensions; the storage still holds the one or two elements the
// array was made with. An array shaped this way may only be passed to a call that must refuse it
// from its dimensions, before reading any element at the claimed size.
mx_ptr with_shape(mx_ptr a, std::size_t m, std::size_t n)
{
    mxSetM(a.get(), m);
    mxSetN(a.get(), n);
    return a;
}

} // namespace

// Runs a table of bad calls and expects the exact message of the first check that fails. Several
// rows are wrong in more than one way, and these fix the order of the checks: with no outputs and
// four inputs to sorvane the message is about the inputs, and a real channel beside complex
// scalars is reported as the channel's fault.
TEST(Plugins, Refusals)
{
    ASSERT_NE(sorvane(), nullptr);
    ASSERT_NE(sorvane_floor(), nullptr);
    valid_call p;
    const mx_ptr real_H = real_row({1.0, 2.0});
    const mx_ptr complex_s = complex_scalar(1, 1);
    const mx_ptr int_H(mxCreateNumericMatrix(2, 2, mxINT32_CLASS, mxCOMPLEX));
    const mx_ptr sparse_X(mxCreateSparse(16, 2, 4, mxCOMPLEX));
    const mx_ptr single_s(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
    const mx_ptr sparse_s(mxCreateSparse(1, 1, 1, mxREAL));
    const mx_ptr empty(mxCreateDoubleMatrix(0, 0, mxREAL));
    const mx_ptr H_no_cols = complex_matrix({}, 0);
    const mx_ptr H_2x0(mxCreateDoubleMatrix(2, 0, mxCOMPLEX));
    const mx_ptr X_no_rows(mxCreateDoubleMatrix(0, 2, mxCOMPLEX));
    const mx_ptr X_1col = complex_matrix({{{1, 0}}, {{-1, 0}}});
    // The sizes sit at or just over the limit of 2^31 elements: 2^31 x 1 and 2^16 x 2^15 for the
    // channel, 2^31 x 2 and 2^30 x 2 for the candidates. In the wide channel and the wide
    // candidates neither dimension reaches 2^31 alone, so only the product, taken without 32-bit
    // overflow, can refuse them.
    const mx_ptr H_tall = with_shape(complex_matrix({{{1, 0}}}), std::size_t(1) << 31, 1);
    const mx_ptr H_wide = with_shape(complex_matrix({{{1, 0}}}), std::size_t(1) << 16, std::size_t(1) << 15);
    const mx_ptr X_tall = with_shape(complex_matrix({{{1, 0}, {1, 0}}}), std::size_t(1) << 31, 2);
    const mx_ptr X_wide = with_shape(complex_matrix({{{1, 0}, {1, 0}}}), std::size_t(1) << 30, 2);
    std::vector<mx_ptr> keep;
    // Makes a scalar for one table row and hands out its raw pointer. The vector may move its
    // mx_ptr elements when it grows, but the arrays they point to stay put, so earlier pointers
    // remain valid until the end of the test.
    auto scalar = [&keep](double v) { keep.push_back(real_scalar(v)); return keep.back().get(); };
    const double nan = qnan;

    const mxArray* H = p.H.get();
    const mxArray* X = p.X.get();
    const mxArray* np = p.noise_power.get();
    const mxArray* Ns = p.Ns.get();
    const mxArray* sn = p.sim_num.get();
    const char* ns_msg = "Ns must be finite and between 1 and the number of columns of chnl_eq";
    const char* sim_msg = "sim_num must be finite, not negative and below 2^31";
    // The rows also fix where truncation happens. An Ns of 0.9 and a sim_num of -0.5 would both
    // become 0 as integers, and the latter would then be acceptable, so the range is checked on
    // the double. 1e300 and 2^31 do not fit an int and must be refused before any cast. The wide
    // channel has far more columns than the 2 of X, yet the element count is what is reported, so
    // that check comes before the comparison of columns.
    const struct {
        mex_function f;
        int nlhs;
        std::vector<const mxArray*> args;
        std::string message;
    } cases[] = {
        // The checks of every call, in their order.
        {sorvane(), 1, {H, X, np, Ns}, "number of inputs errors)"},
        {sorvane(), 1, {H, X, np, Ns, sn, sn}, "number of inputs errors)"},
        {sorvane_floor(), 1, {H, X, np}, "number of inputs errors)"},
        {sorvane_floor(), 1, {H, X, np, Ns, sn}, "number of inputs errors)"},
        {sorvane(), 0, {H, X, np, Ns, sn}, "number of outputs errors"},
        {sorvane(), 2, {H, X, np, Ns, sn}, "number of outputs errors"},
        {sorvane_floor(), 0, {H, X, np, Ns}, "number of outputs errors"},
        {sorvane(), 0, {H, X, np, Ns}, "number of inputs errors)"},
        {sorvane(), 1, {real_H.get(), X, complex_s.get(), complex_s.get(), complex_s.get()},
         "chnl_eq and sym_mod_mat must be complex"},
        {sorvane(), 1, {H, real_H.get(), np, Ns, sn}, "chnl_eq and sym_mod_mat must be complex"},
        {sorvane_floor(), 1, {real_H.get(), X, np, Ns}, "chnl_eq and sym_mod_mat must be complex"},
        {sorvane(), 1, {H, X, complex_s.get(), Ns, sn}, "noise_power,Ns,and sim_num must be real"},
        {sorvane(), 1, {H, X, np, complex_s.get(), sn}, "noise_power,Ns,and sim_num must be real"},
        {sorvane(), 1, {H, X, np, Ns, complex_s.get()}, "noise_power,Ns,and sim_num must be real"},
        {sorvane_floor(), 1, {H, X, complex_s.get(), Ns}, "noise_power and Ns must be real"},
        {sorvane_floor(), 1, {H, X, np, complex_s.get()}, "noise_power and Ns must be real"},
        // Inputs the plug-ins could not read safely.
        {sorvane(), 1, {int_H.get(), X, np, Ns, sn}, "chnl_eq must be a full double matrix"},
        {sorvane(), 1, {H, sparse_X.get(), np, Ns, sn}, "sym_mod_mat must be a full double matrix"},
        {sorvane(), 1, {H, X, single_s.get(), Ns, sn}, "noise_power must be a full double scalar"},
        {sorvane_floor(), 1, {H, X, np, sparse_s.get()}, "Ns must be a full double scalar"},
        {sorvane(), 1, {H, X, np, Ns, single_s.get()}, "sim_num must be a full double scalar"},
        {sorvane(), 1, {H, X, empty.get(), Ns, sn}, "noise_power must not be empty"},
        {sorvane_floor(), 1, {H, X, np, empty.get()}, "Ns must not be empty"},
        {sorvane(), 1, {H, X, np, Ns, empty.get()}, "sim_num must not be empty"},
        {sorvane(), 1, {H_no_cols.get(), X, np, Ns, sn}, "chnl_eq must have at least one column"},
        {sorvane_floor(), 1, {H_2x0.get(), X, np, Ns}, "chnl_eq must have at least one column"},
        {sorvane(), 1, {H, X_no_rows.get(), np, Ns, sn}, "sym_mod_mat must have at least one row"},
        {sorvane_floor(), 1, {H, X_1col.get(), np, Ns},
         "sym_mod_mat must have at least as many columns as chnl_eq"},
        {sorvane(), 1, {H_tall.get(), X_1col.get(), np, scalar(1), sn}, "chnl_eq must have fewer than 2^31 elements"},
        {sorvane_floor(), 1, {H_wide.get(), X, np, scalar(1)}, "chnl_eq must have fewer than 2^31 elements"},
        {sorvane(), 1, {H, X_tall.get(), np, Ns, sn},
         "sym_mod_mat must have fewer than 2^31 elements in the columns of chnl_eq"},
        {sorvane_floor(), 1, {H, X_wide.get(), np, Ns},
         "sym_mod_mat must have fewer than 2^31 elements in the columns of chnl_eq"},
        {sorvane(), 1, {H, X, np, scalar(0), sn}, ns_msg},
        {sorvane(), 1, {H, X, np, scalar(0.9), sn}, ns_msg},
        {sorvane_floor(), 1, {H, X, np, scalar(-1)}, ns_msg},
        {sorvane_floor(), 1, {H, X, np, scalar(3)}, ns_msg},
        {sorvane_floor(), 1, {H, X, np, scalar(nan)}, ns_msg},
        {sorvane(), 1, {H, X, np, scalar(pinf), sn}, ns_msg},
        {sorvane(), 1, {H, X, np, scalar(1e300), sn}, ns_msg},
        {sorvane(), 1, {H, X, np, Ns, scalar(-1)}, sim_msg},
        {sorvane(), 1, {H, X, np, Ns, scalar(-0.5)}, sim_msg},
        {sorvane(), 1, {H, X, np, Ns, scalar(nan)}, sim_msg},
        {sorvane(), 1, {H, X, np, Ns, scalar(pinf)}, sim_msg},
        {sorvane(), 1, {H, X, np, Ns, scalar(2147483648.0)}, sim_msg},
    };
    // A refused call must also print nothing, so a warning written before the refusal fails the
    // test as much as a wrong message does.
    for (const auto& c : cases) {
        const host_result r = call_host(c.f, c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST(Plugins, LowerBoundValuesBitForBit)
{
    // The smallest case with a known value: one antenna each way with gain 1 and the candidates +1
    // and -1, so that antipodal_bound gives the expected bits for each noise power.
    const mx_ptr h = complex_matrix({{{1, 0}}});
    const mx_ptr x = complex_matrix({{{1, 0}}, {{-1, 0}}});
    const mx_ptr one = real_scalar(1);
    for (double noise_power : {1.0, 0.25}) {
        const mx_ptr np = real_scalar(noise_power);
        const host_result r = call_host(sorvane_floor(), 1, {h.get(), x.get(), np.get(), one.get()});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.real_1x1);
        EXPECT_TRUE(same_bits(antipodal_bound(noise_power), r.value));
    }
    // Kept from the definition: a noise power of 0, below 0 or NaN gives NaN,
    // and a channel with fewer rows than T gives M' = 0 and exactly 0.
    for (double noise_power : {0.0, -1.0, qnan}) {
        // These calls are accepted: a noise power that makes no sense gives a result of NaN, not
        // an error. Only a type or shape the plug-in cannot read is refused for this argument.
        const mx_ptr np = real_scalar(noise_power);
        const host_result r = call_host(sorvane_floor(), 1, {h.get(), x.get(), np.get(), one.get()});
        EXPECT_TRUE(r.ok && std::isnan(r.value)) << noise_power;
    }
    // One row and two columns with Ns = 1 give T = 2, so the single row does not fill even one
    // block of T rows. The comparison is by bits, so a result of -0.0 would fail here although it
    // equals 0.
    const mx_ptr h12 = complex_matrix({{{1, 0}, {1, 0}}});
    const mx_ptr x4 = complex_matrix({{{1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}, {{-1, 0}, {-1, 0}}});
    const host_result r = call_host(sorvane_floor(), 1, {h12.get(), x4.get(), one.get(), one.get()});
    EXPECT_TRUE(r.ok && same_bits(0.0, r.value));
}

TEST(Plugins, ScalarsAreTruncatedFirstElementsAndExtraCandidateDataIsIgnored)
{
    // The base result comes from exact arguments; each variation below changes something the
    // plug-in has to ignore and must reproduce the base bit for bit.
    valid_call p;
    const host_result base = call_host(sorvane_floor(), 1, {p.H.get(), p.X.get(), p.noise_power.get(), p.Ns.get()});
    ASSERT_TRUE(base.ok) << base.error;
    // Ns as [2 7 9], as 2.7, and noise_power with trailing elements.
    const mx_ptr ns_row = real_row({2, 7, 9});
    // 2.7 must act as 2. Rounding to nearest would give 3, which is more than the two columns of
    // the channel and would be refused.
    const mx_ptr ns_frac = real_scalar(2.7);
    // The trailing 99 and -1 are values that would change the result if they were read, the -1 by
    // turning it into NaN. Only the first element, 0.4, may count.
    const mx_ptr np_row = real_row({0.4, 99, -1});
    for (const mxArray* ns : {ns_row.get(), ns_frac.get()}) {
        const host_result r = call_host(sorvane_floor(), 1, {p.H.get(), p.X.get(), p.noise_power.get(), ns});
        EXPECT_TRUE(same_bits(base.value, r.value));
    }
    EXPECT_TRUE(same_bits(base.value,
                          call_host(sorvane_floor(), 1, {p.H.get(), p.X.get(), np_row.get(), p.Ns.get()}).value));

    // Extra columns and rows of sym_mod_mat take no part, also with NaN in them.
    rows_list wide;
    // Host arrays are stored by columns, so with K = 16 rows the entry (j, 0) is at index j and
    // the entry (j, 1) at j + K. The loop rebuilds each candidate from those two places and adds a
    // third column of NaN.
    const std::size_t K = mxGetM(p.X.get());
    for (std::size_t j = 0; j < K; ++j)
        wide.push_back({{mxGetPr(p.X.get())[j], mxGetPi(p.X.get())[j]},
                        {mxGetPr(p.X.get())[j + K], mxGetPi(p.X.get())[j + K]}, {qnan, 3.0}});
    // Seven more rows make 23 candidates, still short of 32, so the number in use stays at the
    // power of two below, 16. The added entries are NaN or infinite, so reading any of them would
    // spoil the sum.
    for (int extra = 0; extra < 7; ++extra)
        wide.push_back({{qnan, qnan}, {5.0, 1.0}, {pinf, 0.0}});
    const mx_ptr X_big = complex_matrix(wide);
    EXPECT_TRUE(same_bits(base.value,
                          call_host(sorvane_floor(), 1, {p.H.get(), X_big.get(), p.noise_power.get(), p.Ns.get()}).value));
    // sorvane draws its noise from the C library's generator, so the seed is set again before each
    // of the two calls. Without the second srand the larger matrix would be evaluated on later
    // draws and the bits would differ for that reason alone.
    std::srand(4);
    const host_result mc = call_host(sorvane(), 1, {p.H.get(), p.X.get(), p.noise_power.get(), p.Ns.get(), p.sim_num.get()});
    std::srand(4);
    const host_result mc_big = call_host(sorvane(), 1, {p.H.get(), X_big.get(), p.noise_power.get(), p.Ns.get(), p.sim_num.get()});
    EXPECT_TRUE(mc.real_1x1);
    EXPECT_TRUE(same_bits(mc.value, mc_big.value));
}

TEST(Plugins, MonteCarloMatchesThePlainKernelUnderTheSameGenerator)
{
    // (M x N channel, candidates, Ns, sim_num): SISO 16-QAM, 2 x 2 QPSK pairs,
    // T = 2 over a 3 x 2 channel (row 2 unused), and M' = 0.
    const std::vector<cplx> q16 = unit_qam(16);
    // With a single transmit antenna each candidate is a row of one symbol, so the 16 points
    // become a 16 x 1 matrix.
    rows_list qam16;
    for (cplx v : q16)
        qam16.push_back({v});
    const rows_list pairs = qpsk_pairs();
    // In the third case Ns = 1 and two columns give T = 2, so three rows hold one whole block and
    // the last row is left over. Its entries of 7 are large enough to change the estimate if the
    // plug-in or the plain kernel took them in. The fourth case has one row for T = 2 and so no
    // block at all.
    const struct { rows_list H, X; double noise_power, Ns, sim_num; } cases[] = {
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, 200},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}}, pairs, 0.4, 2, 60},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}, {{7, 7}, {7, 7}}}, pairs, 2.0, 1, 60},
        {{{{0.8, 0.1}, {-0.3, 0.5}}}, pairs, 0.4, 1, 10},
    };
    for (const auto& c : cases) {
        const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
        const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(c.Ns), sn = real_scalar(c.sim_num);
        // The seed here has to equal the last argument of plain_estimate below. The reference is
        // computed after the plug-in has returned, so nothing it does to the generator can disturb
        // the draws under test.
        std::srand(1234);
        const host_result r = call_host(sorvane(), 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.real_1x1);
        EXPECT_TRUE(same_bits(plain_estimate(c.H, c.X, c.noise_power, static_cast<int>(c.Ns),
                                             static_cast<int>(c.sim_num), 1234),
                              r.value));
    }
}

namespace {

// Calls the plain lower bound directly, without a host array or a plug-in in between. The
// dimensions come from derive_entry_dimensions, given the rows and columns of h, the number of
// candidates and Ns. h must have at least one row, since the column count is read from h[0].
double plain_bound(const rows_list& h, const rows_list& x, double noise_power, int Ns)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const entry_dimensions d = derive_entry_dimensions(static_cast<int>(h.size()), static_cast<int>(h[0].size()),
                                                       static_cast<int>(x.size()), Ns);
    return lower_bound_plain(H.get(), X.get(), noise_power, {Ns, d.Nr, d.T, d.bits});
}

// 2 x 2 with the QPSK pairs (L = 16, the scalar exp) and with the 16-QAM
// pairs (L = 256, where the exp lanes are taken in round-to-nearest).
struct environment_case {
    rows_list H, X;
    double noise_power;
    int sim_num;
};

// The order matters to callers: TheCallersErrnoIsLeftAsItWas takes element 3, the 256 candidates
// at the lowest noise power. A new case belongs at the end, or that index has to be changed with
// it.
std::vector<environment_case> environment_cases()
{
    const rows_list h = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}};
    rows_list q16_pairs;
    for (cplx a : unit_qam(16))
        for (cplx b : unit_qam(16))
            q16_pairs.push_back({a, b});
    return {{h, qpsk_pairs(), 1e-3, 7}, {h, qpsk_pairs(), 0.4, 7}, {h, q16_pairs, 0.05, 7}, {h, q16_pairs, 1e-3, 3}};
}

} // namespace

// Goes through every pairing of environment and case, and for each compares the lower bound, the
// estimate, the GMI, the rates and the MMSE with their plain kernels. A failure message names the
// environment and the size, since the same line runs many times.
TEST(Plugins, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    for (const fp_environment& env : fp_environments())
        for (const environment_case& c : environment_cases()) {
            const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
            const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(2), sn = real_scalar(c.sim_num);
            // Stays in force to the end of the iteration, so the plug-ins and the plain kernels
            // run in the same environment. The references must be computed inside it too: a
            // rounding mode can change their bits, and values taken outside would be the wrong
            // ones to compare with.
            const fp_environment_scope scope(env);
            const host_result bound = call_host(sorvane_floor(), 1, {H.get(), X.get(), np.get(), Ns.get()});
            // Every call that draws noise gets the seed again just before it. The calls share one
            // generator, so leaving one srand out would make that call depend on how many numbers
            // the previous one drew.
            std::srand(5);
            const host_result mc = call_host(sorvane(), 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            ASSERT_TRUE(bound.ok && mc.ok) << bound.error << mc.error;
            EXPECT_TRUE(same_bits(plain_bound(c.H, c.X, c.noise_power, 2), bound.value))
                << env.name << ", L = " << c.X.size() << ", noise power " << c.noise_power;
            EXPECT_TRUE(same_bits(plain_estimate(c.H, c.X, c.noise_power, 2, c.sim_num, 5), mc.value))
                << env.name << ", L = " << c.X.size() << ", noise power " << c.noise_power;
            std::srand(5);
            const host_result gmi = call_host(sorvane_gmi(), 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            const gmi_outcome expected = plain_gmi(c.H, c.X, c.noise_power, 2, c.sim_num, 5);
            ASSERT_TRUE(gmi.ok) << gmi.error;
            EXPECT_TRUE(same_bits(expected.gmi, gmi.value))
                << "sorvane_gmi, " << env.name << ", L = " << c.X.size() << ", noise power " << c.noise_power;
            // The at() turns a per-bit row that is too short into an exception, which fails the
            // test, where plain indexing would read past its end.
            for (std::size_t k = 0; k < expected.per_bit.size(); ++k)
                EXPECT_TRUE(same_bits(expected.per_bit[k], gmi.second.at(k))) << "sorvane_gmi per_bit, " << env.name;
            // sorvane_rates with priors that are no power of two, by draws
            // with batches and by the rule.
            std::vector<double> probs(c.X.size());
            // The weights run 1, 2, 3, 4, 5 and start over. With 16 candidates that is three full
            // rounds of 15 and a final 1, so the total is 46 and the first prior 1/46; with 256
            // candidates the total is 766. The sums are formed under the environment being tested,
            // but both sides receive the same finished array.
            double total = 0.0;
            for (std::size_t i = 0; i < probs.size(); ++i)
                total += 1.0 + static_cast<double>(i % 5);
            for (std::size_t i = 0; i < probs.size(); ++i)
                probs[i] = (1.0 + static_cast<double>(i % 5)) / total;
            const mx_ptr p = real_row(probs), draws = char_row("draws"), batches = char_row("batches");
            const mx_ptr quadrature = char_row("quadrature"), probs_name = char_row("probs");
            // The rule's 3^4 or, with L = 256, 2^4 nodes.
            const int Q = c.X.size() > 16 ? 2 : 3;
            // The value three is the number of batches for the call by draws, while points is the
            // number of nodes per dimension for the call by the rule.
            const mx_ptr three = real_scalar(3), points = real_scalar(Q);
            std::srand(5);
            // After the four positional inputs come pairs of an option's name and its value. The
            // matching reference takes the same choice as {draws, quadrature, batches}, here
            // {sim_num, 0, 3}.
            const rates_outcome by_draws = call_rates(sorvane_rates(), {H.get(), X.get(), np.get(), Ns.get(), draws.get(),
                                                                        sn.get(), batches.get(), three.get(),
                                                                        probs_name.get(), p.get()});
            EXPECT_TRUE(same_rates(by_draws, plain_rates(c.H, c.X, c.noise_power, 2, probs, {}, {c.sim_num, 0, 3}, {}, 5)))
                << "sorvane_rates by draws, " << env.name << ", L = " << c.X.size() << ": " << by_draws.error;
            // No srand is needed before this call: the nodes of a quadrature rule are fixed and
            // not drawn. The seed passed to plain_rates only fills its last parameter.
            const rates_outcome by_rule = call_rates(sorvane_rates(), {H.get(), X.get(), np.get(), Ns.get(),
                                                                       quadrature.get(), points.get(), probs_name.get(),
                                                                       p.get()});
            EXPECT_TRUE(same_rates(by_rule, plain_rates(c.H, c.X, c.noise_power, 2, probs, {}, {0, Q, 0}, {}, 5)))
                << "sorvane_rates by the rule, " << env.name << ", L = " << c.X.size() << ": " << by_rule.error;
            std::srand(5);
            const mmse_outcome mmse = call_mmse(sorvane_mmse(), 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            EXPECT_TRUE(same_mmse(mmse, plain_mmse(c.H, c.X, c.noise_power, 2, c.sim_num, 5), true))
                << "sorvane_mmse, " << env.name << ", L = " << c.X.size() << ", noise power " << c.noise_power << ": "
                << mmse.error;
        }
}

TEST(Plugins, TheCallersErrnoIsLeftAsItWas)
{
    // At high SNR the platform's exp underflows and sets ERANGE in the plain
    // kernel (taken under a directed rounding mode) and in the fast one
    // wherever it takes such a term; a refused call too leaves errno alone.
    const environment_case c = environment_cases()[3];
    const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
    const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(2), sn = real_scalar(c.sim_num);
    // An Ns of 9 exceeds the two columns of the channel, so the call that uses it is refused and
    // takes the error path out of the plug-in.
    const mx_ptr bad_Ns = real_scalar(9);
    fp_environment nearest = {"round-to-nearest", -1, 0};
    // Ordinary rounding to nearest goes in front of the listed environments, because the fast
    // kernels have to keep errno there as well as the plain ones do elsewhere.
    std::vector<fp_environment> envs = {nearest};
    for (const fp_environment& e : fp_environments())
        envs.push_back(e);
    for (const fp_environment& env : envs) {
        const fp_environment_scope scope(env);
        // Two of these calls are refused on purpose: the one with bad_Ns, and the last, which asks
        // sorvane_mmse for three outputs when it allows two at most. The results are not looked
        // at, since other tests check them.
        const struct {
            mex_function f;
            std::vector<const mxArray*> args;
            int nlhs;
        } calls[] = {
            {sorvane_floor(), {H.get(), X.get(), np.get(), Ns.get()}, 1},
            {sorvane(), {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, 1},
            {sorvane_floor(), {H.get(), X.get(), np.get(), bad_Ns.get()}, 1},
            {sorvane_gmi(), {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, 1},
            {sorvane_mmse(), {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, 2},
            {sorvane_mmse(), {H.get(), X.get(), np.get(), Ns.get(), sn.get()}, 3},
        };
        for (const auto& call : calls) {
            // Set again before each call, so a call that changes errno is reported under its own
            // index and does not make the following ones fail. The index printed is the distance
            // of call from the start of the array, which works because the loop variable is a
            // reference.
            errno = 4242;
            call_host(call.f, call.nlhs, call.args);
            EXPECT_EQ(errno, 4242) << env.name << ", call " << (&call - calls);
        }
    }
}

TEST(Plugins, SeedPluginSeedsTheGeneratorSorvaneDrawsFrom)
{
    ASSERT_NE(sorvane_seed(), nullptr);
    const rows_list h = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}};
    const mx_ptr H = complex_matrix(h), X = complex_matrix(qpsk_pairs());
    const mx_ptr np = real_scalar(0.4), Ns = real_scalar(2), sn = real_scalar(30);
    // Seeds through one plug-in and draws through another. This only works if both use the
    // generator of the same C library in the process; a private copy in either would leave sorvane
    // on its earlier sequence.
    auto seeded = [&](double seed) {
        const mx_ptr s = real_scalar(seed);
        const host_result r = call_host(sorvane_seed(), 0, {s.get()});
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.out, "");
        return call_host(sorvane(), 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()}).value;
    };
    // After sorvane_seed(s), sorvane is the plain kernel after srand(s),
    // over the whole range of seeds.
    for (double seed : {0.0, 1.0, 7.0, 20261223.0, 2147483648.0, 4294967295.0}) {
        // The list ends with 2^31, which no longer fits a signed int, and 2^32 - 1, the largest
        // unsigned value. A double holds all of these exactly, so the cast for the plain kernel
        // loses nothing.
        const double got = seeded(seed);
        EXPECT_TRUE(same_bits(plain_estimate(h, qpsk_pairs(), 0.4, 2, 30, static_cast<unsigned>(seed)), got))
            << "seed " << seed;
        // Seeding again with the same value has to restart the sequence in full, although the call
        // before has moved the generator on.
        EXPECT_TRUE(same_bits(got, seeded(seed))) << "seed " << seed << " twice";
    }
    // Two different seeds must give different estimates. Seeds 0 and 1 could not be used for this,
    // because glibc's srand treats 0 as 1.
    EXPECT_NE(bits_of(seeded(7)), bits_of(seeded(8)));

    const mx_ptr seven = real_scalar(7);
    const mx_ptr cplx_seed = complex_scalar(7, 1);
    const mx_ptr int_seed(mxCreateNumericMatrix(1, 1, mxINT32_CLASS, mxREAL));
    const mx_ptr sparse_seed(mxCreateSparse(1, 1, 1, mxREAL));
    const mx_ptr empty(mxCreateDoubleMatrix(0, 0, mxREAL));
    // An array is refused here, unlike noise_power and Ns, of which the plug-ins take the first
    // element. A fraction is refused too, where Ns would be truncated.
    const mx_ptr pair = real_row({7, 8});
    std::vector<mx_ptr> keep;
    auto scalar = [&keep](double v) { keep.push_back(real_scalar(v)); return keep.back().get(); };
    // 2^32 is the first integer above the range and pairs with the accepted 4294967295 in the loop
    // above, so together they fix the upper limit exactly.
    const struct {
        int nlhs;
        std::vector<const mxArray*> args;
        const char* message;
    } refusals[] = {
        {0, {}, "sorvane_seed takes one input, the seed"},
        {0, {seven.get(), seven.get()}, "sorvane_seed takes one input, the seed"},
        {1, {seven.get()}, "sorvane_seed returns nothing: call it as a statement, sorvane_seed(seed)"},
        {0, {cplx_seed.get()}, "seed must be real"},
        {0, {int_seed.get()}, "seed must be a full double scalar"},
        {0, {sparse_seed.get()}, "seed must be a full double scalar"},
        {0, {empty.get()}, "seed must not be empty"},
        {0, {pair.get()}, "seed must be a scalar, not an array"},
        {0, {scalar(qnan)}, "seed must be finite, not NaN or Inf"},
        {0, {scalar(pinf)}, "seed must be finite, not NaN or Inf"},
        {0, {scalar(-pinf)}, "seed must be finite, not NaN or Inf"},
        {0, {scalar(2.5)}, "seed must be an integer"},
        {0, {scalar(-1)}, "seed must not be negative"},
        {0, {scalar(4294967296.0)}, "seed must be at most 2^32 - 1 = 4294967295"},
    };
    for (const auto& c : refusals) {
        // A refused call leaves the generator where it was.
        std::srand(99);
        // The first number after srand(99) is noted, then the generator is put back to that point.
        // If the refused call seeded it or drew even one number, the rand() at the end of the loop
        // would return something else.
        const int next = std::rand();
        std::srand(99);
        const host_result r = call_host(sorvane_seed(), c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(std::rand(), next) << c.message;
    }
}

TEST(Plugins, WarningsGoToStandardOutput)
{
    valid_call p;
    // A sim_num of 0 passes the checks, as only negative values are refused. The estimate then has
    // no draws to average, so the call succeeds with NaN and two warning lines.
    const mx_ptr zero = real_scalar(0);
    const host_result r = call_host(sorvane(), 1, {p.H.get(), p.X.get(), p.noise_power.get(), p.Ns.get(), zero.get()});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(std::isnan(r.value));
    // The text is compared character by character, its spelling included, so a change to the
    // wording of the warning in the plug-in breaks this test.
    EXPECT_EQ(r.out, "Nan occours 2.\nNan occours 3.\n");
    const mx_ptr np0 = real_scalar(0);
    const host_result z = call_host(sorvane(), 1, {p.H.get(), p.X.get(), np0.get(), p.Ns.get(), p.sim_num.get()});
    EXPECT_TRUE(std::isnan(z.value));
    EXPECT_EQ(z.out, "Nan occours 2.\nNan occours 3.\n");
    // sorvane_mmse writes sorvane's lines, with one output and with two.
    const std::vector<const mxArray*> no_draws = {p.H.get(), p.X.get(), p.noise_power.get(), p.Ns.get(), zero.get()};
    const std::vector<const mxArray*> no_noise = {p.H.get(), p.X.get(), np0.get(), p.Ns.get(), p.sim_num.get()};
    // An array holds both argument lists so that each runs with one output and with two. The
    // warnings must not be repeated or dropped when the second output is asked for, and outputs
    // must equal the number requested.
    for (int nlhs : {1, 2})
        for (const auto& args : {no_draws, no_noise}) {
            const mmse_outcome m = call_mmse(sorvane_mmse(), nlhs, args);
            EXPECT_TRUE(m.ok && std::isnan(m.mi) && m.outputs == nlhs) << m.error;
            EXPECT_EQ(m.out, "Nan occours 2.\nNan occours 3.\n") << "sorvane_mmse, " << nlhs << " outputs";
        }
}

TEST(Plugins, MmseRefusals)
{
    // sorvane's checks in their order, with one output or two; more are
    // refused, and a refused call makes no output.
    ASSERT_NE(sorvane_mmse(), nullptr);
    valid_call p;
    const mxArray* H = p.H.get();
    const mxArray* X = p.X.get();
    const mxArray* np = p.noise_power.get();
    const mxArray* Ns = p.Ns.get();
    const mxArray* sn = p.sim_num.get();
    // Most of these are wrong in one way only, and the table combines them so that two checks
    // would fail at once. The message then shows which check runs first.
    const mx_ptr complex_s = complex_scalar(1, 1), real_H = real_row({1.0, 2.0}), three = real_scalar(3);
    const mx_ptr minus = real_scalar(-1), empty(mxCreateDoubleMatrix(0, 0, mxREAL));
    const mx_ptr single_s(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
    // In the row with an Ns of 3 and a sim_num of -1 both are out of range and Ns is reported. In
    // the row with a complex Ns and a single-precision sim_num the complex one is reported, so all
    // the checks for real inputs come before those for full doubles.
    const struct {
        int nlhs;
        std::vector<const mxArray*> args;
        std::string message;
    } cases[] = {
        {1, {H, X, np, Ns}, "number of inputs errors)"},
        {2, {H, X, np, Ns, sn, sn}, "number of inputs errors)"},
        {0, {H, X, np, Ns, sn}, "number of outputs errors"},
        {3, {H, X, np, Ns, sn}, "number of outputs errors"},
        {2, {real_H.get(), X, complex_s.get(), Ns, sn}, "chnl_eq and sym_mod_mat must be complex"},
        {2, {H, X, np, complex_s.get(), single_s.get()}, "noise_power,Ns,and sim_num must be real"},
        {1, {H, X, np, Ns, single_s.get()}, "sim_num must be a full double scalar"},
        {2, {H, X, empty.get(), Ns, sn}, "noise_power must not be empty"},
        {2, {H, X, np, three.get(), minus.get()}, "Ns must be finite and between 1 and the number of columns of chnl_eq"},
        {2, {H, X, np, Ns, minus.get()}, "sim_num must be finite, not negative and below 2^31"},
    };
    for (const auto& c : cases) {
        const mmse_outcome r = call_mmse(sorvane_mmse(), c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.out, "") << c.message;
        // An error must come before any output array is made, so that the host is never left with
        // a partly filled result.
        EXPECT_EQ(r.outputs, 0) << c.message;
    }
}

TEST(Plugins, MmseMatchesThePlainKernelUnderTheSameGenerator)
{
    // sorvane's cases and a 3 x 3 channel with 8-PSK triples, where E has
    // complex entries off the diagonal: mi is sorvane's plain estimate and,
    // with two outputs, E the plain kernel's row-major array as an N' x N'
    // column-major host array.
    rows_list qam16;
    for (cplx v : unit_qam(16))
        qam16.push_back({v});
    // Three nested loops over eight phases give 8^3 = 512 candidates, with the last symbol
    // changing fastest. The factor is pi / 4, so neighbouring phases are 45 degrees apart.
    rows_list psk8_triples;
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (int c = 0; c < 8; ++c)
                psk8_triples.push_back({std::polar(1.0, a * 0.7853981633974483), std::polar(1.0, b * 0.7853981633974483),
                                        std::polar(1.0, c * 0.7853981633974483)});
    const rows_list h33 = {{{0.9, 0.2}, {0.3, -0.4}, {-0.5, 0.1}},
                           {{-0.2, 0.5}, {1.1, -0.1}, {0.4, 0.3}},
                           {{0.6, 0.0}, {-0.7, 0.2}, {0.2, -0.6}}};
    // The last case has as many streams as columns, Ns = 3, and only 4 draws, since each one has
    // to deal with 512 candidates.
    const struct { rows_list H, X; double noise_power; int Ns, sim_num; } cases[] = {
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, 200},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}}, qpsk_pairs(), 0.4, 2, 60},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}, {{7, 7}, {7, 7}}}, qpsk_pairs(), 2.0, 1, 60},
        {{{{0.8, 0.1}, {-0.3, 0.5}}}, qpsk_pairs(), 0.4, 1, 10},
        {h33, psk8_triples, 0.5, 3, 4},
    };
    for (const auto& c : cases) {
        const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
        const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(c.Ns), sn = real_scalar(c.sim_num);
        mmse_outcome expected = plain_mmse(c.H, c.X, c.noise_power, c.Ns, c.sim_num, 1234);
        // Ties the two references together before the plug-in is tested: the mi of the plain MMSE
        // kernel must have the bits of sorvane's plain estimate. If this fails, the fault lies in
        // the references and not in the plug-in.
        EXPECT_TRUE(same_bits(expected.mi, plain_estimate(c.H, c.X, c.noise_power, c.Ns, c.sim_num, 1234)));
        // With one output there is no E to compare, so same_mmse is told to look at it only when
        // two were requested. The estimate itself must be the same either way, so asking for E may
        // not change the draws.
        for (int nlhs : {1, 2}) {
            std::srand(1234);
            const mmse_outcome got = call_mmse(sorvane_mmse(), nlhs, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            EXPECT_TRUE(same_mmse(got, expected, nlhs == 2))
                << "L = " << c.X.size() << ", " << nlhs << " outputs: " << got.error;
        }
    }
}

TEST(Plugins, GmiRefusals)
{
    ASSERT_NE(sorvane_gmi(), nullptr);
    valid_call p;
    const mxArray* H = p.H.get();
    const mxArray* X = p.X.get();
    const mxArray* np = p.noise_power.get();
    const mxArray* Ns = p.Ns.get();
    const mxArray* sn = p.sim_num.get();
    std::vector<mx_ptr> keep;
    auto row = [&keep](std::vector<double> v) { keep.push_back(real_row(v)); return keep.back().get(); };
    // Builds the labels 0 to 15 and replaces the one at 0-based place i with v. The messages count
    // from 1: labels_with(4, 2.5) is reported as labels(5), and labels_with(9, 2) puts a second 2
    // at place 9, reported as labels(3) and labels(10).
    auto labels_with = [&row](int i, double v) {
        std::vector<double> l;
        for (int k = 0; k < 16; ++k)
            l.push_back(k);
        l[i] = v;
        return row(l);
    };
    // Replacing the first label, 0, with 0 changes nothing, so this is the valid default order. It
    // serves the rows in which only the counts are wrong.
    const mxArray* good = labels_with(0, 0);
    keep.push_back(mx_ptr(mxCreateDoubleMatrix(1, 16, mxCOMPLEX)));
    const mxArray* complex_labels = keep.back().get();
    keep.push_back(mx_ptr(mxCreateNumericMatrix(1, 16, mxINT32_CLASS, mxREAL)));
    const mxArray* int_labels = keep.back().get();
    keep.push_back(mx_ptr(mxCreateSparse(1, 16, 16, mxREAL)));
    const mxArray* sparse_labels = keep.back().get();
    keep.push_back(mx_ptr(mxCreateDoubleMatrix(4, 4, mxREAL)));
    const mxArray* square_labels = keep.back().get();
    keep.push_back(mx_ptr(mxCreateDoubleMatrix(0, 0, mxREAL)));
    const mxArray* empty = keep.back().get();
    const mx_ptr complex_s = complex_scalar(1, 1);
    const mx_ptr real_H = real_row({1.0, 2.0});
    const std::string range = "labels must be from 0 to L - 1 = 15: ";
    // The first rows pair a fault in the five common inputs with bad labels and expect the message
    // about the former. Among the labels' own checks, NaN and Inf are reported as not being
    // integers, and -1 and 16 are the nearest integers outside the range 0 to 15.
    const struct {
        int nlhs;
        std::vector<const mxArray*> args;
        std::string message;
    } cases[] = {
        // The counts, then the first five inputs as sorvane checks them.
        {1, {H, X, np, Ns}, "number of inputs errors)"},
        {1, {H, X, np, Ns, sn, good, good}, "number of inputs errors)"},
        {0, {H, X, np, Ns, sn}, "number of outputs errors"},
        {3, {H, X, np, Ns, sn, good}, "number of outputs errors"},
        {1, {real_H.get(), X, np, Ns, sn, complex_labels}, "chnl_eq and sym_mod_mat must be complex"},
        {2, {H, X, np, Ns, complex_s.get(), complex_labels}, "noise_power,Ns,and sim_num must be real"},
        {1, {H, X, np, row({3}), sn, int_labels}, "Ns must be finite and between 1 and the number of columns of chnl_eq"},
        {1, {H, X, np, Ns, row({-1}), empty}, "sim_num must be finite, not negative and below 2^31"},
        // The labels, after every check of the first five.
        {1, {H, X, np, Ns, sn, complex_labels}, "labels must be real"},
        {1, {H, X, np, Ns, sn, int_labels}, "labels must be a full double vector"},
        {1, {H, X, np, Ns, sn, sparse_labels}, "labels must be a full double vector"},
        {1, {H, X, np, Ns, sn, square_labels}, "labels must be a vector, not a matrix"},
        {1, {H, X, np, Ns, sn, empty}, "labels must have one element for each of the L = 16 candidates, not 0"},
        {1, {H, X, np, Ns, sn, row({0, 1, 2})}, "labels must have one element for each of the L = 16 candidates, not 3"},
        {2, {H, X, np, Ns, sn, labels_with(4, 2.5)}, "labels must be integers: labels(5) is 2.5"},
        {1, {H, X, np, Ns, sn, labels_with(0, qnan)}, "labels must be integers: labels(1) is NaN"},
        {1, {H, X, np, Ns, sn, labels_with(15, pinf)}, "labels must be integers: labels(16) is Inf"},
        {1, {H, X, np, Ns, sn, labels_with(3, -1)}, range + "labels(4) is -1"},
        {1, {H, X, np, Ns, sn, labels_with(7, 16)}, range + "labels(8) is 16"},
        {1, {H, X, np, Ns, sn, labels_with(9, 2)}, "labels must be distinct: labels(3) and labels(10) are both 2"},
    };
    for (const auto& c : cases) {
        const host_result r = call_host(sorvane_gmi(), c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.out, "") << c.message;
    }
    // A column of labels is a vector too.
    const mx_ptr column_labels(mxCreateDoubleMatrix(16, 1, mxREAL));
    for (int k = 0; k < 16; ++k)
        mxGetPr(column_labels.get())[k] = 15 - k;
    EXPECT_TRUE(call_host(sorvane_gmi(), 1, {H, X, np, Ns, sn, column_labels.get()}).ok);
}

TEST(Plugins, GmiMatchesThePlainKernelUnderTheSameGenerator)
{
    // The result and the 1 x m per-bit row, with the default labels and with
    // a permutation, on the cases of sorvane's test.
    const std::vector<cplx> q16 = unit_qam(16);
    rows_list qam16;
    for (cplx v : q16)
        qam16.push_back({v});
    // Holds each number from 0 to 15 once, as the plug-in demands of labels.
    const std::vector<int> scrambled16 = {5, 12, 0, 9, 3, 14, 7, 1, 10, 15, 2, 8, 13, 4, 11, 6};
    const struct { rows_list H, X; double noise_power, Ns, sim_num; std::vector<int> labels; } cases[] = {
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, 200, {}},
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, 200, scrambled16},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}}, qpsk_pairs(), 0.4, 2, 60, scrambled16},
        {{{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}, {{7, 7}, {7, 7}}}, qpsk_pairs(), 2.0, 1, 60, {}},
        {{{{0.8, 0.1}, {-0.3, 0.5}}}, qpsk_pairs(), 0.4, 1, 10, {}},
    };
    for (const auto& c : cases) {
        const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
        const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(c.Ns), sn = real_scalar(c.sim_num);
        // For the cases without labels this is an empty array, and it must not be passed: an empty
        // sixth input is refused, not read as the default. That is why the call below has two
        // forms.
        const mx_ptr labels = real_row(std::vector<double>(c.labels.begin(), c.labels.end()));
        const gmi_outcome expected = plain_gmi(c.H, c.X, c.noise_power, static_cast<int>(c.Ns),
                                               static_cast<int>(c.sim_num), 1234, c.labels);
        for (int nlhs : {1, 2}) {
            std::srand(1234);
            const host_result r = c.labels.empty()
                ? call_host(sorvane_gmi(), nlhs, {H.get(), X.get(), np.get(), Ns.get(), sn.get()})
                : call_host(sorvane_gmi(), nlhs, {H.get(), X.get(), np.get(), Ns.get(), sn.get(), labels.get()});
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_TRUE(r.real_1x1);
            EXPECT_TRUE(same_bits(expected.gmi, r.value));
            // With one output the host must see no second array at all. With two, the estimate is
            // checked again, so that asking for the per-bit row cannot change it.
            if (nlhs == 1) {
                EXPECT_TRUE(r.second.empty());
                continue;
            }
            EXPECT_TRUE(r.second_real_row);
            // The size is asserted before the loop, which indexes both vectors by the length of
            // the result.
            ASSERT_EQ(r.second.size(), expected.per_bit.size());
            for (std::size_t k = 0; k < r.second.size(); ++k)
                EXPECT_TRUE(same_bits(expected.per_bit[k], r.second[k])) << "per_bit(" << k + 1 << ")";
        }
    }
}

TEST(Plugins, RatesMatchThePlainKernel)
{
    // Every field, by draws (under the same seed) and by the rule, with the
    // default and given priors and labels and each choice of rates; and a
    // refusal makes no output.
    const rows_list h22 = {{{0.8, 0.1}, {-0.3, 0.5}}, {{0.2, -0.6}, {1.1, 0.0}}};
    rows_list qam16;
    for (cplx v : unit_qam(16))
        qam16.push_back({v});
    // Four candidates get 0.1875 each, 0.75 in all, and the other twelve share the remaining 0.25,
    // so the priors sum to 1 while being far from uniform.
    std::vector<double> shaped(16);
    for (int i = 0; i < 16; ++i)
        shaped[i] = i < 4 ? 0.1875 : 0.25 / 12;
    const std::vector<int> scrambled16 = {5, 12, 0, 9, 3, 14, 7, 1, 10, 15, 2, 8, 13, 4, 11, 6};
    // The members of noise are draws, quadrature and batches, and exactly one of the first two is
    // above 0 in each case. An empty vector, a batch count of 0 or a null rates_text means that
    // the option is left out of the call, so the plug-in's own default is tested.
    const struct {
        rows_list H, X;
        double noise_power;
        int Ns;
        std::vector<double> probs;
        std::vector<int> labels;
        rate_noise noise;
        rate_choice rates;
        const char* rates_text;   // the 'rates' option's value, or null
    } cases[] = {
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, {}, {}, {200, 0, 0}, {}, nullptr},
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, shaped, scrambled16, {200, 0, 10}, {}, nullptr},
        {{{{0.9, 0.3}}}, qam16, 0.1, 1, shaped, {}, {0, 20, 0}, {}, nullptr},
        {h22, qpsk_pairs(), 0.4, 2, {}, scrambled16, {0, 5, 0}, {false, true, false}, "gmi"},
        {h22, qpsk_pairs(), 0.4, 2, {}, {}, {60, 0, 4}, {true, false, true}, "bound"},
    };
    for (const auto& c : cases) {
        const mx_ptr H = complex_matrix(c.H), X = complex_matrix(c.X);
        const mx_ptr np = real_scalar(c.noise_power), Ns = real_scalar(c.Ns);
        std::vector<mx_ptr> owned;
        std::vector<const mxArray*> args = {H.get(), X.get(), np.get(), Ns.get()};
        // Adds an option's name and its value to the arguments, in that order. Both arrays are
        // moved into owned, because args holds only raw pointers and the temporaries would
        // otherwise be gone before the call.
        const auto option = [&](const char* name, mx_ptr value) {
            owned.push_back(char_row(name));
            args.push_back(owned.back().get());
            owned.push_back(std::move(value));
            args.push_back(owned.back().get());
        };
        if (c.noise.draws > 0)
            option("draws", real_scalar(c.noise.draws));
        else
            option("quadrature", real_scalar(c.noise.quadrature));
        if (c.noise.batches > 0)
            option("batches", real_scalar(c.noise.batches));
        if (!c.probs.empty())
            option("probs", real_row(c.probs));
        if (!c.labels.empty())
            option("labels", real_row(std::vector<double>(c.labels.begin(), c.labels.end())));
        if (c.rates_text != nullptr) {
            // A cell of the rate asked for and, for the bound, the MI too.
            mx_ptr cell(mxCreateCellMatrix(1, c.rates.mi ? 2 : 1));
            // The strings are not wrapped in an mx_ptr, since mxSetCell hands them to the cell,
            // which frees them when it is destroyed itself. Owning them here as well would free
            // them twice.
            mxSetCell(cell.get(), 0, mxCreateString(c.rates_text));
            if (c.rates.mi)
                mxSetCell(cell.get(), 1, mxCreateString("MI"));
            option("rates", std::move(cell));
        }
        // Needed for the cases by draws and without effect on those by the rule, so it is done for
        // all of them.
        std::srand(1234);
        const rates_outcome got = call_rates(sorvane_rates(), args);
        const rates_outcome expected = plain_rates(c.H, c.X, c.noise_power, c.Ns, c.probs, c.labels, c.noise, c.rates,
                                                   1234);
        EXPECT_TRUE(same_rates(got, expected)) << "L = " << c.X.size() << ", draws " << c.noise.draws << ", rule "
                                               << c.noise.quadrature << ": " << got.error;
    }
    const valid_call v;
    // Two priors for 16 candidates. They sum to 1, so the length is the only thing wrong with
    // them.
    const mx_ptr draws = char_row("draws"), probs = char_row("probs"), half = real_row({0.5, 0.5});
    const rates_outcome refused = call_rates(sorvane_rates(), {v.H.get(), v.X.get(), v.noise_power.get(), v.Ns.get(),
                                                               draws.get(), v.sim_num.get(), probs.get(), half.get()});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "probs must have one element for each of the L = 16 candidates, not 2");
    EXPECT_TRUE(refused.names.empty());
}

TEST(Plugins, MeasuredMatchesItsCallUnderEveryEnvironment)
{
    // The plug-in's fields are those of measured_rates on the same data laid
    // out by hand, bit for bit, under every floating-point environment: the
    // copies take the used rows of each sample, the leading blocks, 0-based
    // sent, and return the channel and noise in column order.
    std::vector<fp_environment> envs = {{"round-to-nearest", -1, 0}};
    for (const fp_environment& e : fp_environments())
        envs.push_back(e);
    // Built once, before any environment is set, so every environment works on the same input
    // bits.
    const std::vector<measured_case> cases = measured_cases();
    for (const fp_environment& env : envs)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const fp_environment_scope scope(env);
            std::string error;
            const std::vector<double> got = call_measured(sorvane_measured(), cases[k], error);
            // Computed while the scope is still open, for the same reason as the plain kernels
            // above: the rounding mode can affect the reference too.
            const std::vector<double> expected = direct_measured(cases[k]);
            // A refused call gives an empty vector, so the size check catches it first and prints
            // the plug-in's message.
            ASSERT_EQ(got.size(), expected.size()) << env.name << ", case " << k << ": " << error;
            for (std::size_t f = 0; f < got.size(); ++f)
                EXPECT_TRUE(same_bits(expected[f], got[f])) << env.name << ", case " << k << ", value " << f;
        }
    errno = 4242;
    std::string error;
    // A copy, because cases[1] and the original data are still used as they are. Place 3 becomes
    // sent(4) in the message, and 257 is one more than the 256 candidates.
    measured_case refused = cases[0];
    refused.sent[3] = 257;
    EXPECT_TRUE(call_measured(sorvane_measured(), refused, error).empty());
    EXPECT_EQ(error, "sent must be from 1 to L = 256, the candidates: sent(4) is 257");
    call_measured(sorvane_measured(), cases[1], error);
    // Covers both ways out of the plug-in, since a refused call and then a successful one have run
    // since errno was set.
    EXPECT_EQ(errno, 4242);
}

TEST(Plugins, TenThousandCallsDoNotGrowMemory)
{
#ifdef SORVANE_SANITIZE
    // AddressSanitizer keeps freed blocks in quarantine, so the resident size
    // grows without a leak; its leak check at exit covers this case instead.
    GTEST_SKIP() << "resident size is not a measure of leaks under AddressSanitizer";
#endif
    // A 16 x 4 channel and 16 candidates: a call that leaked its matrices
    // would lose several kilobytes.
    rows_list h(16, std::vector<cplx>(4));
    // Fixed formulas in place of random numbers give the same channel in every run and leave the C
    // library's generator alone.
    for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 4; ++k)
            h[j][k] = {std::cos(j + 3.0 * k), std::sin(2.0 * j - k)};
    // Bit q of i chooses the sign of column q, so the 16 rows are all sign patterns of four
    // antennas. For i = 5 the row is +1, -1, +1, -1.
    rows_list x;
    for (int i = 0; i < 16; ++i)
        x.push_back({{i & 1 ? 1.0 : -1.0, 0}, {i & 2 ? 1.0 : -1.0, 0}, {i & 4 ? 1.0 : -1.0, 0}, {i & 8 ? 1.0 : -1.0, 0}});
    const mx_ptr H = complex_matrix(h), X = complex_matrix(x);
    // One draw per call keeps 10,000 calls quick, and the memory a call takes for its matrices is
    // still used. The Ns of 9 is above the four columns and gives the refused call.
    const mx_ptr np = real_scalar(0.5), Ns = real_scalar(4), sn = real_scalar(1), bad_ns = real_scalar(9);
    const mx_ptr draws = char_row("draws"), batches = char_row("batches"), two = real_scalar(2);
    // sorvane_measured on 16 samples near the channel's points, H given,
    // the noise's diagonal estimated; every tenth call refused (17 batches
    // of 16 samples).
    rows_list y(16);
    std::vector<double> sent_values;
    for (int k = 0; k < 16; ++k) {
        // Since 5 and 16 have no common factor, k * 5 mod 16 visits every candidate once as k runs
        // over the 16 samples. The values sent are 1-based, so k = 1 gives 6, while the sum below
        // uses the 0-based row 5 of x.
        sent_values.push_back(1 + (k * 5) % 16);
        for (int j = 0; j < 16; ++j) {
            cplx v(0.01 * std::sin(k + 2.0 * j), 0.01 * std::cos(3.0 * k - j));
            // Adds the channel applied to the sent candidate onto a disturbance of size 0.01, so
            // each sample lies close to its noise-free point but the estimated noise is not zero.
            for (int q = 0; q < 4; ++q)
                v += h[j][q] * x[(k * 5) % 16][q];
            y[j].push_back(v);
        }
    }
    const mx_ptr Y = complex_matrix(y), sent = real_row(sent_values), channel = char_row("channel");
    const mx_ptr seventeen = real_scalar(17), noise = char_row("noise"), diagonal = char_row("diagonal");
    // One round calls the plug-ins that compute something once each, and every tenth round also
    // takes refused calls, since an error exit can leak what a normal return frees.
    auto run = [&](int calls) {
        for (int c = 0; c < calls; ++c) {
            call_rates(sorvane_rates(), {H.get(), X.get(), np.get(), Ns.get(), draws.get(), two.get(), batches.get(),
                                         c % 10 == 0 ? sn.get() : two.get()});
            call_host(sorvane(), 1, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            call_host(sorvane_floor(), 1, {H.get(), X.get(), np.get(), Ns.get()});
            call_host(sorvane_gmi(), 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            call_mmse(sorvane_mmse(), 2, {H.get(), X.get(), np.get(), Ns.get(), sn.get()});
            const rates_outcome m = call_rates(sorvane_measured(), {Y.get(), sent.get(), X.get(), Ns.get(), channel.get(),
                                                                    H.get(), noise.get(), diagonal.get(), batches.get(),
                                                                    c % 10 == 0 ? seventeen.get() : two.get()});
            // Inside a lambda ASSERT_EQ leaves only the lambda, so after a failure the rest of
            // that run is skipped but the test itself goes on to measure memory.
            ASSERT_EQ(m.ok, c % 10 != 0) << m.error;
            if (c % 10 == 0)
                call_host(sorvane(), 1, {H.get(), X.get(), np.get(), bad_ns.get(), sn.get()});
        }
    };
    // A warm-up that also covers the refused calls. It lets the plug-ins load and the allocator
    // reach its working size first, so that this one-time growth is not counted as a leak.
    run(500);
    const long before = resident_bytes();
    run(10000);
    const long growth = resident_bytes() - before;
    std::printf("resident size grew by %ld bytes over 10,000 calls of each\n", growth);
    // The limit of 1 MiB over 10,000 rounds is about 105 bytes a round. Losing even one kilobyte
    // in each round would come to roughly ten times the limit, while small variations in the
    // allocator stay below it.
    EXPECT_LT(growth, 1L << 20) << "resident size grew by " << growth << " bytes";
}
