// The fast kernels with their draws shared out over a crew of threads
// against the plain kernels, bit for bit: every worker count, draw counts
// that end a chunk part-way, the culling engine, and the floating-point
// environments a caller may leave in force (the workers take the caller's).
#include "host/c_api/work_crew.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/common/draw_batches.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "tests/support/fp_environments.h"
#include "tests/support/support.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// A chunk gives each worker whole batches of 8 draws: 2 x 2 with L = 256
// 16 of them, SISO with L = 1024 one (which culls at 30 dB): 25 draws are
// 2, 2 and 1 chunks on 2, 3 and 8 workers, the last batch part-filled.
struct crew_case {
    shape s;
    double snr_db;
    int m;   // label bits of the bit-metric rate
};
const crew_case cases[] = {
    {{"SISO, L=4", 1, 1, 4, 1, 19}, 0.0, 2},
    {{"2 x 2, L=16", 2, 2, 16, 2, 1}, 10.0, 4},
    {{"2 x 2, L=256", 2, 2, 256, 2, 70}, -5.0, 8},
    {{"2 x 2, L=256", 2, 2, 256, 2, 70}, 30.0, 8},
    {{"4 x 4, L=256", 4, 4, 256, 4, 9}, 10.0, 8},
    {{"SISO, L=1024", 1, 1, 1024, 1, 25}, 30.0, 10},
};
// Under qemu-user and the sanitizers (SORVANE_SLOW_TARGET) the plain
// kernels take minutes where they take seconds natively: there the
// environments take the first two cases, and the loop of 2^31 - 1 draws,
// integer arithmetic alike on every target, is left to the native build.
#if defined(SORVANE_SLOW_TARGET)
constexpr bool slow_target = true;
constexpr int environment_cases = 2;
#else
constexpr bool slow_target = false;
constexpr int environment_cases = 5;
#endif
const int crews[] = {2, 3, 8};

kernel_dims dims_of(const shape& s)
{
    const int T = s.N / s.Ns;
    return {s.Ns, s.M / T, T, static_cast<int>(std::lround(std::log2(double(s.K)))) / s.N};
}

struct outcome {
    double value;
    std::vector<double> per_bit;
};

// A kernel's result after srand(seed), from fresh copies of the problem.
template <class Kernel>
outcome run(const problem& p, const crew_case& c, Kernel kernel)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    std::srand(20261231);
    outcome o{0.0, std::vector<double>(static_cast<std::size_t>(c.m))};
    o.value = kernel(H.get(), X.get(), std::pow(10.0, -c.snr_db / 10.0), c.s.sim_num, dims_of(c.s), o.per_bit.data());
    return o;
}

void expect_same(const outcome& a, const outcome& b, const std::string& where)
{
    EXPECT_TRUE(same_bits(a.value, b.value)) << where;
    for (std::size_t k = 0; k < a.per_bit.size(); ++k)
        EXPECT_TRUE(same_bits(a.per_bit[k], b.per_bit[k])) << where << ", bit " << k;
}

// The crews are made before a test sets its environment: a task runs in the
// environment of the thread that runs the crew, not the one that made it.
std::vector<std::unique_ptr<work_crew>> made_crews()
{
    std::vector<std::unique_ptr<work_crew>> made;
    for (int workers : crews)
        made.emplace_back(new work_crew(workers));
    return made;
}

void check_every_crew(const std::string& environment, int case_count,
                      const std::vector<std::unique_ptr<work_crew>>& made)
{
    unsigned seed = 3100;
    for (int row = 0; row < case_count; ++row) {
        const crew_case& c = cases[row];
        const problem p = make_problem({c.s.M, c.s.N, c.s.K, unit_qam(4)}, seed++);
        std::vector<int> labels(static_cast<std::size_t>(c.s.K));
        for (int i = 0; i < c.s.K; ++i)
            labels[i] = i ^ (i >> 1);
        const outcome mi_plain = run(p, c, [](auto H, auto X, double P, int n, const kernel_dims& k, double*) {
            return mutual_info_plain(H, X, P, n, k);
        });
        const outcome gmi_plain_out = run(p, c, [&](auto H, auto X, double P, int n, const kernel_dims& k, double* b) {
            return gmi_plain(H, X, P, n, k, labels.data(), b);
        });
        for (const std::unique_ptr<work_crew>& crew : made) {
            const int workers = crew->size();
            fast_options o;
            o.pool = crew.get();
            const std::string where = environment + ", " + c.s.name + " at " + std::to_string(c.snr_db) +
                                      " dB, " + std::to_string(workers) + " workers";
            expect_same(mi_plain, run(p, c, [&](auto H, auto X, double P, int n, const kernel_dims& k, double*) {
                            return mutual_info_fast(H, X, P, n, k, o);
                        }), "sorvane, " + where);
            expect_same(gmi_plain_out, run(p, c, [&](auto H, auto X, double P, int n, const kernel_dims& k, double* b) {
                            return gmi_fast(H, X, P, n, k, labels.data(), b, o);
                        }), "sorvane_gmi, " + where);
        }
    }
}

} // namespace

TEST(WorkCrew, EveryWorkerCountGivesThePlainBits)
{
    check_every_crew("round to nearest", static_cast<int>(sizeof cases / sizeof cases[0]), made_crews());
}

TEST(WorkCrew, EveryFloatingPointEnvironmentReachesTheWorkers)
{
    const std::vector<std::unique_ptr<work_crew>> made = made_crews();
    for (const fp_environment& env : fp_environments()) {
        const fp_environment_scope scope(env);
        check_every_crew(env.name, environment_cases, made);
    }
}

TEST(WorkCrew, ACancelEndsTheCallBetweenChunksAndTheCrewServesOn)
{
    // Chunks of 32 and 8 draws on four workers: the check after the first
    // lets the call go on, the one after the second ends it.
    const crew_case c = {{"SISO, L=1024", 1, 1, 1024, 1, 40}, 30.0, 10};
    const problem p = make_problem({c.s.M, c.s.N, c.s.K, unit_qam(4)}, 1);
    work_crew crew(4);
    int polls = 0;
    fast_options o;
    o.pool = &crew;
    o.cancel = {[](void* n) { return ++*static_cast<int*>(n) == 2 ? 1 : 0; }, &polls};
    EXPECT_THROW(run(p, c, [&](auto H, auto X, double P, int n, const kernel_dims& k, double*) {
        return mutual_info_fast(H, X, P, n, k, o);
    }), call_cancelled);
    EXPECT_EQ(polls, 2);
    // The crew serves the next call: the bits of one worker (which the
    // other tests hold to the plain kernel's).
    o.cancel = {};
    const outcome one = run(p, c, [](auto H, auto X, double P, int n, const kernel_dims& k, double*) {
        return mutual_info_fast(H, X, P, n, k);
    });
    expect_same(one, run(p, c, [&](auto H, auto X, double P, int n, const kernel_dims& k, double*) {
        return mutual_info_fast(H, X, P, n, k, o);
    }), "after the cancelled call");
}

TEST(WorkCrew, AWorkersExceptionReachesTheCallerLowestWorkerFirst)
{
    work_crew crew(3);
    try {
        crew.run([](int w) {
            if (w >= 1)
                throw std::runtime_error("worker " + std::to_string(w));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "worker 1");
    }
    int sum = 0;
    std::mutex m;
    crew.run([&](int w) {
        std::lock_guard<std::mutex> lock(m);
        sum += w + 1;
    });
    EXPECT_EQ(sum, 6);
}

TEST(DrawChunks, ACallOfTheLargestDrawCountEnds)
{
    if (slow_target)
        GTEST_SKIP() << "2^31 - 1 draws of integer arithmetic, run in the native build";
    // Chunks of 2^29 draws: the draw count of the last one, 2^31 - 1, is
    // the largest sim_num taken; a count of draws made that passed 2^31 - 1
    // would wrap and the loop would not end.
    const draw_run r = {INT_MAX, 1 << 29, 1 << 29, 0, 1.0, [](std::complex<double>*, double, int) {}, nullptr, {}};
    std::complex<double> n[1];
    long long made = 0;
    int chunks = 0;
    run_draws(
        r, n, [](int, double, double) {}, [](int, int, int) { return false; }, [](bool) {},
        [&](int count) {
            made += count;
            if (++chunks > 4)
                throw std::runtime_error("the draws went on past the last chunk");
        });
    EXPECT_EQ(made, INT_MAX);
    EXPECT_EQ(chunks, 4);
}
