// The entry point in-process, with operator new replaced so that the n-th
// allocation fails and every allocation is counted: each failure is reported,
// ends the call through the error report, and leaves nothing behind.
#include "gateway/gateway.h"
#include "host.h"
#include "sorvane_floor/lower_bound_fast.h"
#include "sorvane_floor/lower_bound_plain.h"

#include <cstdlib>
#include <new>
#include <set>

// Drives both mex entry points and the lower-bound kernels in-process while a replaced global
// allocator counts and, on request, fails one chosen allocation. The mex allocation tests make a
// clean call through counted to learn how many allocations it takes, then repeat the call with
// each of them failing in turn, checking the message, the printed text and the balance of live
// memory. Tests and counted talk through file-level variables, so target and fail_at must be set
// before a call and its results read before the next.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
extern "C" void sorvane_gmi_mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

namespace {
long live_allocations = 0;
long allocations_made = 0;
long fail_countdown = 0;   // the allocation that brings it to 0 fails
} // namespace

void* operator new(std::size_t size)
{
    // At 0 the countdown is disarmed. Armed with 3 it goes 2, 1, 0 and the third allocation
    // throws; it then stays at 0, so later allocations succeed and the error report can still
    // build its text.
    if (fail_countdown > 0 && --fail_countdown == 0)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion here, while operator new must
    // return a non-null pointer even for size 0.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    ++live_allocations;
    ++allocations_made;
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept
{
    // Deleting null is legal and had no matching allocation, so it must not lower the count.
    if (p != nullptr) {
        --live_allocations;
        std::free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Runs `target` as the host would, counting only what happens inside the
// call: live_delta is the change in live allocations once the call and its
// error report are over.
mex_function target = mexFunction;
long fail_at = 0;
long made_in_call = 0;
long live_delta = 0;

void counted(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const long live = live_allocations;
    const long made = allocations_made;
    fail_countdown = fail_at;
    // A stack buffer, so that keeping the message needs no allocation and the caught exception is
    // already destroyed when live memory is counted. Text past 255 characters is cut.
    char text[256] = "";
    bool failed = false;
    try {
        target(nlhs, plhs, nrhs, prhs);
    } catch (const stand_in_mex_error& e) {
        std::snprintf(text, sizeof text, "%s", e.what());
        failed = true;
    }
    // If the target made fewer than fail_at allocations the countdown is still running, and would
    // hit an allocation of the test or its framework.
    fail_countdown = 0;
    made_in_call = allocations_made - made;
    live_delta = live_allocations - live;
    // Thrown anew only after both counters are read, so nothing this exception allocates is
    // charged to the call.
    if (failed)
        throw stand_in_mex_error(text);
}

// Valid arguments for a small call: H is 3 x 2, and the rows of X are the four sign pairs of 1 and
// -1, giving four candidates of two entries.
struct sorvane_inputs {
    mx_ptr H = complex_matrix({{{1, 0}, {0.5, 0.5}}, {{0, 1}, {1, 0}}, {{0.2, 0}, {0, 0}}});
    mx_ptr X = complex_matrix({{{1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}, {{-1, 0}, {-1, 0}}});
    mx_ptr noise_power = real_scalar(0.5);
    mx_ptr Ns = real_scalar(2);
    mx_ptr sim_num = real_scalar(3);
    // The pointers are borrowed, in the order the entry takes them, so the struct must outlive the
    // vector.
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
    // kernel's packed table, split noise and row sums.
    ASSERT_EQ(per_call, 18);

    std::set<std::string> messages;
    for (long n = 1; n <= per_call; ++n) {
        fail_at = n;
        const host_result r = call_host(counted, 1, in.args());
        ASSERT_FALSE(r.ok) << "allocation " << n;
        EXPECT_EQ(r.out, "Standard exception: std::bad_alloc\n") << "allocation " << n;
        EXPECT_EQ(live_delta, 0) << "allocation " << n << " leaked";
        // A set, because many allocations share a message: the nine for H and X give one text and
        // the five for S another, so 18 failures leave six texts.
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
    // No fixed number is asserted here. The loop follows the measured count, and a new allocation
    // with a text of its own would show up in the set below.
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

TEST(EntryAllocation, LowerBoundFailuresReleaseEverythingAndSayWhatFailed)
{
    // L = 2: S is 1 + 2 allocations; the fast kernel adds the packed table
    // and the inner sums.
    using bound_kernel = double (*)(complex_row_matrix, complex_row_matrix, double, int, int, int, int);
    // lower_bound_fast can also be called with a path. A lambda without captures converts to a
    // function pointer and fixes the seven-argument call.
    const bound_kernel fast = [](complex_row_matrix H, complex_row_matrix X, double np, int Ns, int Nr, int T,
                                 int bits) { return lower_bound_fast(H, X, np, Ns, Nr, T, bits); };
    const char* table = "not enough memory for the received constellation table";
    const struct { const char* name; bound_kernel kernel; std::vector<const char*> messages; } cases[] = {
        {"plain", lower_bound_plain, {table, table, table}},
        {"fast", fast, {table, table, table, "not enough memory for the packed received constellation table",
                        "not enough memory for the inner sums"}},
    };
    for (const auto& c : cases) {
        // One pass more than there are messages: for plain, n = 4 arms the countdown beyond the
        // three listed allocations, so the call must succeed with the countdown left at 1, which
        // shows that the list is complete.
        for (std::size_t n = 1; n <= c.messages.size() + 1; ++n) {
            complex_rows H, X;
            fill_rows(H, {{{1, 0}}});
            fill_rows(X, {{{1, 0}}, {{-1, 0}}});
            stdout_capture capture;
            // Taken once the rows and the capture exist, since they outlive the call. Arming comes
            // after that, so that only the kernel can meet the failure.
            const long live = live_allocations;
            fail_countdown = static_cast<long>(n);
            char error[128] = "";
            try {
                c.kernel(H.get(), X.get(), 1.0, 1, 1, 1, 1);
            } catch (const call_error& e) {
                std::snprintf(error, sizeof error, "%s", e.what());
            }
            // Zero means that the failure fired, so this is read before the reset. The reset
            // precedes the checks because they may allocate.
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
double throws_kernel_error(const kernel_call&) { throw call_error("NaN occours 1."); }
// An int carries no what(), so the entry has to fall back on a fixed text.
double throws_foreign(const kernel_call&) { throw 42; }

// A mex_function is a bare function pointer and cannot carry an entry, so entry_function finds the
// one to run here.
const plugin_entry* entry_under_test = nullptr;
void entry_function(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    run_entry(*entry_under_test, nlhs, plhs, nrhs, prhs);
}
} // namespace

TEST(EntryErrors, KernelFailuresCrossOnceWithTheirTextAndReleaseEverything)
{
    sorvane_inputs in;
    const struct { double (*kernel)(const kernel_call&); const char* text; } cases[] = {
        {throws_kernel_error, "NaN occours 1."},
        {throws_foreign, "unexpected internal error"},
    };
    for (const auto& c : cases) {
        const plugin_entry entry = {5, "noise_power,Ns,and sim_num must be real", c.kernel};
        entry_under_test = &entry;
        target = entry_function;
        fail_at = 0;
        const host_result r = call_host(counted, 1, in.args());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.text);
        // Unlike a failed allocation, these failures print nothing; their text is in the error
        // alone.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(live_delta, 0);
    }
    target = mexFunction;
}
