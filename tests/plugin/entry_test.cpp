// The entry point in-process, with operator new replaced so that the n-th
// allocation fails and every allocation and its bytes are counted: each
// failure is reported, ends the call through the error report, and leaves
// nothing behind; and the memory a call plans covers what it takes.
#include "host/mex/gateway.h"
#include "tests/support/host.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/rates/rates_fast.h"
#include "kernels/mmse/mmse_fast.h"
#include "kernels/measured/measured_call.h"
#include "tests/support/reference_rates.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <set>

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
extern "C" void sorvane_gmi_mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
extern "C" void sorvane_rates_mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
extern "C" void sorvane_mmse_mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
extern "C" void sorvane_measured_mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {
long live_allocations = 0;
long allocations_made = 0;
long fail_countdown = 0;   // the allocation that brings it to 0 fails
std::ptrdiff_t live_bytes = 0;
std::ptrdiff_t peak_bytes = 0;
// Each block's size is kept in front of it, in a header that keeps malloc's
// alignment.
constexpr std::size_t header = alignof(std::max_align_t);
} // namespace

void* operator new(std::size_t size)
{
    if (fail_countdown > 0 && --fail_countdown == 0)
        throw std::bad_alloc();
    char* p = static_cast<char*>(std::malloc(header + size));
    if (p == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = size;
    ++live_allocations;
    ++allocations_made;
    live_bytes += static_cast<std::ptrdiff_t>(size);
    peak_bytes = live_bytes > peak_bytes ? live_bytes : peak_bytes;
    return p + header;
}
void* operator new[](std::size_t size) { return operator new(size); }
// What asks for memory without needing it (std::stable_sort's buffer, which
// sorts in place without one) is counted, and never failed on purpose: the
// allocations that fail_countdown counts are those a call needs.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    char* p = static_cast<char*>(std::malloc(header + size));
    if (p == nullptr)
        return nullptr;
    *reinterpret_cast<std::size_t*>(p) = size;
    ++live_allocations;
    live_bytes += static_cast<std::ptrdiff_t>(size);
    peak_bytes = live_bytes > peak_bytes ? live_bytes : peak_bytes;
    return p + header;
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        // Through the address: the compiler takes p - header for a read
        // before an array.
        char* block = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) - header);
        --live_allocations;
        live_bytes -= static_cast<std::ptrdiff_t>(*reinterpret_cast<std::size_t*>(block));
        std::free(block);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

// Runs `target` as the host would, counting only what happens inside the
// call: live_delta is the change in live allocations once the call and its
// error report are over.
mex_function target = mexFunction;
long fail_at = 0;
long made_in_call = 0;
std::ptrdiff_t peak_in_call = 0;   // the most bytes held at once, above those before the call
long live_delta = 0;

void counted(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const long live = live_allocations;
    const long made = allocations_made;
    const std::ptrdiff_t bytes = live_bytes;
    peak_bytes = live_bytes;
    fail_countdown = fail_at;
    char text[256] = "";
    bool failed = false;
    try {
        target(nlhs, plhs, nrhs, prhs);
    } catch (const stand_in_mex_error& e) {
        std::snprintf(text, sizeof text, "%s", e.what());
        failed = true;
    }
    fail_countdown = 0;
    made_in_call = allocations_made - made;
    peak_in_call = peak_bytes - bytes;
    live_delta = live_allocations - live;
    if (failed)
        throw stand_in_mex_error(text);
}

struct sorvane_inputs {
    mx_ptr H = complex_matrix({{{1, 0}, {0.5, 0.5}}, {{0, 1}, {1, 0}}, {{0.2, 0}, {0, 0}}});
    mx_ptr X = complex_matrix({{{1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}, {{-1, 0}, {-1, 0}}});
    mx_ptr noise_power = real_scalar(0.5);
    mx_ptr Ns = real_scalar(2);
    mx_ptr sim_num = real_scalar(3);
    std::vector<const mxArray*> args() const
    {
        return {H.get(), X.get(), noise_power.get(), Ns.get(), sim_num.get()};
    }
};

} // namespace

TEST(EntryAllocation, EveryFailedCreationIsReportedReleasedAndEndsTheCall)
{
    sorvane_inputs in;
    target = mexFunction;
    fail_at = 0;
    const host_result clean = call_host(counted, 1, in.args());
    ASSERT_TRUE(clean.ok) << clean.error;
    EXPECT_EQ(live_delta, 0);
    const long per_call = made_in_call;
    // H: 1 + 3 rows, X: 1 + 4 rows, n: 1, S: 1 + 4 rows, and the fast
    // kernel's packed table, the draws' values, its worker's space, split
    // noise and row sums.
    ASSERT_EQ(per_call, 20);

    std::set<std::string> messages;
    for (long n = 1; n <= per_call; ++n) {
        fail_at = n;
        const host_result r = call_host(counted, 1, in.args());
        ASSERT_FALSE(r.ok) << "allocation " << n;
        EXPECT_EQ(r.out, "Standard exception: std::bad_alloc\n") << "allocation " << n;
        EXPECT_EQ(live_delta, 0) << "allocation " << n << " leaked";
        messages.insert(r.error);
    }
    fail_at = 0;
    EXPECT_EQ(messages, (std::set<std::string>{"not enough memory for chnl_eq and sym_mod_mat",
                                               "not enough memory for the noise vector",
                                               "not enough memory for the received constellation table",
                                               "not enough memory for the packed received constellation table",
                                               "not enough memory for the split noise vector",
                                               "not enough memory for the row sums"}));
}

TEST(EntryAllocation, GmiFailedCreationsAreReportedReleasedAndEndTheCall)
{
    // With labels and two outputs; sim_num = 3 and L = 4 take the fast
    // kernel's allocations too.
    sorvane_inputs in;
    const mx_ptr labels = real_row({2, 0, 3, 1});
    std::vector<const mxArray*> args = in.args();
    args.push_back(labels.get());
    target = sorvane_gmi_mexFunction;
    fail_at = 0;
    const host_result clean = call_host(counted, 2, args);
    ASSERT_TRUE(clean.ok) << clean.error;
    EXPECT_EQ(live_delta, 0);
    const long per_call = made_in_call;
    std::set<std::string> messages;
    for (long n = 1; n <= per_call; ++n) {
        fail_at = n;
        const host_result r = call_host(counted, 2, args);
        ASSERT_FALSE(r.ok) << "allocation " << n;
        EXPECT_EQ(r.out, "Standard exception: std::bad_alloc\n") << "allocation " << n;
        EXPECT_EQ(live_delta, 0) << "allocation " << n << " leaked";
        messages.insert(r.error);
    }
    fail_at = 0;
    target = mexFunction;
    EXPECT_EQ(messages, (std::set<std::string>{"not enough memory for the labels",
                                               "not enough memory for chnl_eq and sym_mod_mat",
                                               "not enough memory for the per-bit rates",
                                               "not enough memory for the noise vector",
                                               "not enough memory for the received constellation table",
                                               "not enough memory for the packed received constellation table",
                                               "not enough memory for the packed label bits",
                                               "not enough memory for the split noise vector",
                                               "not enough memory for the row sums",
                                               "not enough memory for the label-bit sums"}));
}

TEST(EntryAllocation, RatesFailedCreationsAreReportedReleasedAndEndTheCall)
{
    // By draws with batches and by the rule, with priors and labels: every
    // allocation of the call, the host's struct and its fields among them,
    // fails once; each failure is reported with what it was for and leaves
    // nothing behind.
    sorvane_inputs in;
    const mx_ptr draws = char_row("draws"), batches = char_row("batches"), quadrature = char_row("quadrature");
    const mx_ptr probs = char_row("probs"), labels = char_row("labels"), two = real_scalar(2);
    const mx_ptr p = real_row({0.5, 0.25, 0.125, 0.125}), l = real_row({2, 0, 3, 1});
    const std::vector<const mxArray*> common = {in.H.get(), in.X.get(), in.noise_power.get(), in.Ns.get(),
                                                probs.get(), p.get(), labels.get(), l.get()};
    std::vector<const mxArray*> by_draws = common, by_rule = common;
    by_draws.insert(by_draws.end(), {draws.get(), in.sim_num.get(), batches.get(), two.get()});
    by_rule.insert(by_rule.end(), {quadrature.get(), two.get()});
    target = sorvane_rates_mexFunction;
    for (const auto& args : {by_draws, by_rule}) {
        fail_at = 0;
        const rates_outcome clean = call_rates(counted, args);
        ASSERT_TRUE(clean.ok && clean.shapes_ok) << clean.error;
        EXPECT_EQ(live_delta, 0);
        const long per_call = made_in_call;
        EXPECT_GT(per_call, 10);
        for (long n = 1; n <= per_call; ++n) {
            fail_at = n;
            stdout_capture capture;
            const rates_outcome r = call_rates(counted, args);
            ASSERT_FALSE(r.ok) << "allocation " << n;
            EXPECT_EQ(capture.finish(), "Standard exception: std::bad_alloc\n") << "allocation " << n;
            EXPECT_EQ(live_delta, 0) << "allocation " << n << " leaked";
            EXPECT_EQ(r.error.rfind("not enough memory for ", 0), 0u) << "allocation " << n << ": " << r.error;
            EXPECT_TRUE(r.names.empty()) << "allocation " << n;
        }
    }
    fail_at = 0;
    target = mexFunction;
}

TEST(EntryAllocation, MmseFailedCreationsAreReportedReleasedAndEndTheCall)
{
    // With one output (sorvane's kernel) and with two (E and the MMSE
    // kernel's sums): every allocation fails once, is reported with what it
    // was for, and leaves nothing behind.
    sorvane_inputs in;
    target = sorvane_mmse_mexFunction;
    for (int nlhs : {1, 2}) {
        fail_at = 0;
        const host_result clean = call_host(counted, nlhs, in.args());
        ASSERT_TRUE(clean.ok) << clean.error;
        EXPECT_EQ(live_delta, 0);
        const long per_call = made_in_call;
        EXPECT_GT(per_call, 10);
        std::set<std::string> messages;
        for (long n = 1; n <= per_call; ++n) {
            fail_at = n;
            const host_result r = call_host(counted, nlhs, in.args());
            ASSERT_FALSE(r.ok) << nlhs << " outputs, allocation " << n;
            EXPECT_EQ(r.out, "Standard exception: std::bad_alloc\n") << nlhs << " outputs, allocation " << n;
            EXPECT_EQ(live_delta, 0) << nlhs << " outputs, allocation " << n << " leaked";
            EXPECT_EQ(r.error.rfind("not enough memory for ", 0), 0u) << "allocation " << n << ": " << r.error;
            messages.insert(r.error);
        }
        EXPECT_EQ(messages.count("not enough memory for chnl_eq and sym_mod_mat"), 1u) << nlhs << " outputs";
        EXPECT_EQ(messages.count("not enough memory for E"), nlhs == 2 ? 1u : 0u) << nlhs << " outputs";
    }
    fail_at = 0;
    target = mexFunction;
}

TEST(EntryAllocation, MeasuredFailedCreationsAreReportedReleasedAndEndTheCall)
{
    // QPSK pairs on a 3 x 2 channel, with the channel and noise estimated
    // and s optimised, and with both given, priors, labels, an excluded
    // sample and batches: every allocation of the call fails once, is
    // reported with what it was for, and leaves nothing behind.
    sorvane_inputs in;
    rows_list y(3);
    const double sent_values[] = {1, 2, 3, 4, 2, 3, 1, 4, 4, 1};
    for (int k = 0; k < 10; ++k)
        for (int r = 0; r < 3; ++r)
            y[r].push_back({std::sin(1.0 + k * (r + 1)), std::cos(0.5 * k * k + r)});
    y[1][6] = {NAN, 0};
    const mx_ptr Y = complex_matrix(y), sent = real_row({sent_values, sent_values + 10});
    const mx_ptr noise = char_row("noise"), channel = char_row("channel"), s = char_row("s");
    const mx_ptr optimise = char_row("optimise"), batches = char_row("batches"), two = real_scalar(2);
    const mx_ptr probs = char_row("probs"), labels = char_row("labels"), nonfinite = char_row("nonfinite");
    const mx_ptr p = real_row({0.5, 0.25, 0.125, 0.125}), l = real_row({2, 0, 3, 1}), exclude = char_row("exclude");
    const mx_ptr Sigma = complex_matrix({{{2, 0}, {0.5, 0.5}, {0, 0}}, {{0.5, -0.5}, {1, 0}, {0, 0}},
                                         {{0, 0}, {0, 0}, {1, 0}}});
    const std::vector<const mxArray*> estimated = {Y.get(), sent.get(), in.X.get(), in.Ns.get(), s.get(),
                                                   optimise.get(), nonfinite.get(), exclude.get()};
    std::vector<const mxArray*> given = estimated;
    given.insert(given.end(), {channel.get(), in.H.get(), noise.get(), Sigma.get(), probs.get(), p.get(),
                               labels.get(), l.get(), batches.get(), two.get()});
    target = sorvane_measured_mexFunction;
    for (const auto& args : {estimated, given}) {
        fail_at = 0;
        const rates_outcome clean = call_rates(counted, args);
        ASSERT_TRUE(clean.ok) << clean.error;
        EXPECT_EQ(live_delta, 0);
        const long per_call = made_in_call;
        EXPECT_GT(per_call, 10);
        for (long n = 1; n <= per_call; ++n) {
            fail_at = n;
            stdout_capture capture;
            const rates_outcome r = call_rates(counted, args);
            const std::string out = capture.finish();
            ASSERT_FALSE(r.ok) << "allocation " << n << " of " << per_call;
            EXPECT_EQ(out, "Standard exception: std::bad_alloc\n") << "allocation " << n;
            EXPECT_EQ(live_delta, 0) << "allocation " << n << " leaked";
            EXPECT_EQ(r.error.rfind("not enough memory for ", 0), 0u) << "allocation " << n << ": " << r.error;
        }
    }
    fail_at = 0;
    target = mexFunction;
}

TEST(EntryAllocation, LowerBoundFailuresReleaseEverythingAndSayWhatFailed)
{
    // L = 2: S is 1 + 2 allocations; the fast kernel adds the packed table
    // and the inner sums.
    using bound_kernel = double (*)(complex_row_matrix, complex_row_matrix, double, const kernel_dims&);
    const bound_kernel fast = [](complex_row_matrix H, complex_row_matrix X, double np, const kernel_dims& k) {
        return lower_bound_fast(H, X, np, k);
    };
    const char* table = "not enough memory for the received constellation table";
    const struct { const char* name; bound_kernel kernel; std::vector<const char*> messages; } cases[] = {
        {"plain", lower_bound_plain, {table, table, table}},
        {"fast", fast, {table, table, table, "not enough memory for the packed received constellation table",
                        "not enough memory for the inner sums"}},
    };
    for (const auto& c : cases) {
        for (std::size_t n = 1; n <= c.messages.size() + 1; ++n) {
            complex_rows H, X;
            fill_rows(H, {{{1, 0}}});
            fill_rows(X, {{{1, 0}}, {{-1, 0}}});
            stdout_capture capture;
            const long live = live_allocations;
            fail_countdown = static_cast<long>(n);
            char error[128] = "";
            try {
                c.kernel(H.get(), X.get(), 1.0, {1, 1, 1, 1});
            } catch (const call_error& e) {
                std::snprintf(error, sizeof error, "%s", e.what());
            }
            const bool failed = fail_countdown == 0;
            fail_countdown = 0;
            EXPECT_EQ(live_allocations, live) << c.name << ", allocation " << n;
            if (n <= c.messages.size()) {
                EXPECT_TRUE(failed);
                EXPECT_STREQ(error, c.messages[n - 1]) << c.name << ", allocation " << n;
                EXPECT_EQ(capture.finish(), "Standard exception: std::bad_alloc\n") << c.name;
            } else {
                EXPECT_FALSE(failed) << c.name << " makes more allocations than listed";
                EXPECT_STREQ(error, "");
            }
        }
    }
}

namespace {
// A plug-in body that checks and copies a call as sorvane's does, then fails
// in its kernel with `failure`.
void (*failure)() = nullptr;
void fails_in_kernel(const void*, int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const checked_sizes c = check_inputs({5, "noise_power,Ns,and sim_num must be real"}, nlhs, nrhs, prhs);
    complex_rows H;
    complex_rows X;
    copy_inputs(c, H, X);
    failure();
}
void entry_function(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    run_guarded(fails_in_kernel, nullptr, nlhs, plhs, nrhs, prhs);
}
} // namespace

TEST(EntryErrors, KernelFailuresCrossOnceWithTheirTextAndReleaseEverything)
{
    sorvane_inputs in;
    const struct { void (*failure)(); const char* text; } cases[] = {
        {[] { throw call_error("NaN occours 1."); }, "NaN occours 1."},
        {[] { throw 42; }, "unexpected internal error"},
    };
    for (const auto& c : cases) {
        failure = c.failure;
        target = entry_function;
        fail_at = 0;
        const host_result r = call_host(counted, 1, in.args());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.text);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(live_delta, 0);
    }
    target = mexFunction;
}

// The plan a call makes before it creates anything covers the most bytes it
// then holds at once, but for arrays of a size bounded by the frame's
// 64 x 64 and the label bits' 30 (at most `unplanned` bytes together here):
// an array that grows with the dimensions and is left out of the plan would
// let a call too large for the machine take its memory. L = 8192 candidates
// of one entry on M' = 4 receive dimensions, so that every such array is
// several times `unplanned` and the automatic engine builds the culling
// index (from 1,024 candidates on).
TEST(EntryMemoryPlan, CoversWhatTheCallTakes)
{
    constexpr int L = 8192, Mp = 4;
    constexpr std::ptrdiff_t unplanned = 4096;
    std::vector<std::vector<std::complex<double>>> x(L);
    for (int k = 0; k < L; ++k)
        x[k] = {{(k % 128) - 63.5, (k / 128) - 31.5}};
    const mx_ptr X = complex_matrix(x);
    const mx_ptr H = complex_matrix({{{1, 0.5}}, {{0.3, -0.2}}, {{-0.7, 0.1}}, {{0.2, 0.9}}});
    const mx_ptr noise_power = real_scalar(0.01), Ns = real_scalar(1), sim_num = real_scalar(9);

    const auto inputs = [](memory_plan& plan) {
        plan.add_complex_rows("", Mp, 1);
        plan.add_complex_rows("", L, 1);
    };
    const struct {
        const char* name;
        mex_function entry;
        const mxArray* H;
        void (*plan)(memory_plan&);
    } cases[] = {
        {"sorvane", mexFunction, H.get(), [](memory_plan& p) { plan_mutual_info(p, 9, {1, Mp, 1, 13}); }},
        {"sorvane_gmi", sorvane_gmi_mexFunction, H.get(), [](memory_plan& p) {
             p.add("", sizeof(int), {2, L});
             plan_gmi(p, 9, {1, Mp, 1, 13});
         }},
    };
    for (const auto& c : cases) {
        memory_plan plan(PTRDIFF_MAX);
        inputs(plan);
        c.plan(plan);
        target = c.entry;
        fail_at = 0;
        const host_result r = call_host(counted, 1, {c.H, X.get(), noise_power.get(), Ns.get(), sim_num.get()});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_LE(peak_in_call, plan.total() + unplanned) << c.name;
    }
    target = mexFunction;

    // sorvane_rates by one draw on the first Lr = 1024 candidates (its plain
    // kernel takes Lr^2 exponentials a draw; arrays of Lr doubles are still
    // twice `unplanned`), with its priors, labels and per-bit rates.
    constexpr int Lr = 1024;
    const mx_ptr Xr = complex_matrix({x.begin(), x.begin() + Lr});
    const mx_ptr draws = char_row("draws"), one = real_scalar(1);
    memory_plan rates_plan(PTRDIFF_MAX);
    rates_plan.add_complex_rows("", Mp, 1);
    rates_plan.add_complex_rows("", Lr, 1);
    rates_plan.add("", sizeof(double), {Lr});
    rates_plan.add("", sizeof(int), {2, Lr});
    rates_plan.add("", sizeof(double), {10});
    const std::vector<double> uniform(Lr, 1.0 / Lr);
    const std::vector<int> identity(Lr, 0);
    plan_rates(rates_plan, {1, Mp, 1, 10}, {uniform.data(), identity.data(), {1, 0, 0}, {}});
    target = sorvane_rates_mexFunction;
    const rates_outcome r = call_rates(counted, {H.get(), Xr.get(), noise_power.get(), Ns.get(), draws.get(), one.get()});
    ASSERT_TRUE(r.ok) << "sorvane_rates: " << r.error;
    EXPECT_LE(peak_in_call, rates_plan.total() + unplanned) << "sorvane_rates";

    // sorvane_mmse with both outputs by one draw on the Lr candidates, and
    // on Lr/4 pairs of them (N' = 2, E 2 x 2).
    const mx_ptr H2 = complex_matrix({{{1, 0.5}, {0.1, 0}}, {{0.3, -0.2}, {0.7, 0.3}}, {{-0.7, 0.1}, {0.2, 0}},
                                      {{0.2, 0.9}, {-0.4, 0.1}}});
    const mx_ptr two = real_scalar(2);
    rows_list pairs;
    for (int k = 0; k < Lr / 4; ++k)
        pairs.push_back({x[k][0], x[k + 1][0]});
    const mx_ptr Xp = complex_matrix(pairs);
    const struct { const mxArray* H; const mxArray* X; const mxArray* Ns; int Np, N, K, bits; } mmse_cases[] = {
        {H.get(), Xr.get(), Ns.get(), 1, 1, Lr, 10},
        {H2.get(), Xp.get(), two.get(), 2, 2, Lr / 4, 4},
    };
    target = sorvane_mmse_mexFunction;
    for (const auto& c : mmse_cases) {
        memory_plan mmse_plan(PTRDIFF_MAX);
        mmse_plan.add_complex_rows("", Mp, c.N);
        mmse_plan.add_complex_rows("", c.K, c.N);
        mmse_plan.add("", sizeof(std::complex<double>), {c.Np, c.Np});
        plan_mmse(mmse_plan, 1, {c.Np, Mp, 1, c.bits});
        const host_result m = call_host(counted, 2, {c.H, c.X, noise_power.get(), c.Ns, one.get()});
        ASSERT_TRUE(m.ok) << "sorvane_mmse: " << m.error;
        EXPECT_LE(peak_in_call, mmse_plan.total() + unplanned) << "sorvane_mmse, N' = " << c.Np;
    }
    target = mexFunction;

    // sorvane_measured on n = 2048 samples of the Lr candidates, the
    // channel and noise estimated (its own counts, then the measured rates'
    // plan, as the plug-in makes them) and with batches.
    constexpr int n = 2048;
    rows_list y(Mp);
    std::vector<double> sent(n);
    for (int k = 0; k < n; ++k) {
        sent[k] = 1 + (k * 37) % Lr;
        for (int r = 0; r < Mp; ++r)
            y[r].push_back(x[(k * 37) % Lr][0] * (0.5 + 0.25 * r) +
                           std::complex<double>(0.01 * ((k * (r + 3)) % 11), 0.02 * ((k * (r + 5)) % 13)));
    }
    const mx_ptr Y = complex_matrix(y), sent_row = real_row(sent);
    const mx_ptr batches = char_row("batches"), eight = real_scalar(8);
    const std::vector<double> uniform_r(Lr, 1.0 / Lr);
    std::vector<int> natural(Lr);
    for (int i = 0; i < Lr; ++i)
        natural[i] = i;
    memory_plan measured_plan(PTRDIFF_MAX);
    measured_plan.add("", sizeof(double), {Lr});
    measured_plan.add("", sizeof(int), {2, Lr});
    measured_plan.add("", sizeof(int), {n});
    measured_plan.add("", sizeof(bool), {n});
    measured_plan.add("", sizeof(std::complex<double>), {n, Mp});
    measured_plan.add_complex_rows("", Lr, 1);
    measured_plan.add("", sizeof(std::complex<double>), {2, Mp, 1 + Mp});
    measured_plan.add("", sizeof(double), {10});
    measured_problem mp = {};
    mp.n = n;
    mp.k = {1, Mp, 1, 10};
    mp.probs = uniform_r.data();
    mp.labels = natural.data();
    mp.noise = noise_model::full;
    mp.batches = 8;
    mp.rates = {true, true, false};
    plan_measured_rates(measured_plan, mp);
    target = sorvane_measured_mexFunction;
    const rates_outcome measured = call_rates(counted, {Y.get(), sent_row.get(), Xr.get(), Ns.get(), batches.get(),
                                                        eight.get()});
    ASSERT_TRUE(measured.ok) << "sorvane_measured: " << measured.error;
    EXPECT_LE(peak_in_call, measured_plan.total() + unplanned) << "sorvane_measured";
    target = mexFunction;

    // The bound's kernel alone, on copies made before it.
    complex_rows Hc, Xc;
    fill_rows(Hc, {{{1, 0.5}}, {{0.3, -0.2}}, {{-0.7, 0.1}}, {{0.2, 0.9}}});
    fill_rows(Xc, x);
    memory_plan plan(PTRDIFF_MAX);
    plan_lower_bound(plan, {1, Mp, 1, 13});
    const std::ptrdiff_t before = live_bytes;
    peak_bytes = live_bytes;
    lower_bound_fast(Hc.get(), Xc.get(), 0.01, {1, Mp, 1, 13});
    EXPECT_LE(peak_bytes - before, plan.total() + unplanned) << "sorvane_floor";
}
