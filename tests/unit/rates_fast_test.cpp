// The shipped kernel of the rates against the plain one, bit for bit: every
// field of the result (each rate, per_bit, the standard errors, the
// entropy) over a table of links, priors and noise, for every subset of the
// rates, on every instruction-set path this CPU has, with the row-sum
// engine, the culling engine and the automatic choice, over pools of
// workers, and under every floating-point environment.
#include "host/c_api/work_crew.h"
#include "kernels/rates/rates_fast.h"
#include "kernels/rates/rates_plain.h"
#include "tests/support/fp_environments.h"
#include "tests/support/problems.h"
#include "tests/support/rates_outcome.h"
#include "tests/support/support.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The priors of a row: p_i proportional to exp(-nu |x_i|^2) over the
// candidate rows' energies (nu = 0 uniform), then with `zeros` every third
// candidate from 1 set to 0, with `point` all the mass on candidate 5, with
// `tiny` candidates 2, 7, 12, ... set to 3e-308 (normal; at 60 dB their
// row sums fall below DBL_MIN) and 3, 8, 13, ... to 1e-310 (subnormal, 0
// under DAZ). Their rows' parts of a rate are far below its last place: the
// tiny priors test the weights and the support, the band is the wide and
// the quadrature rows'.
enum class prior_kind { shaped, zeros, point, tiny };

struct rates_case {
    const char* name;
    int M, N, order, Ns;   // receive and transmit antennas, QAM order, streams
    double snr_db;
    double nu;
    prior_kind priors;
    rate_noise noise;
};

// The links: 16-QAM and 256-QAM on SISO, QPSK and 16-QAM on 2 x 2 (at
// 20 dB with more draws, where the culling walk's node tests come near
// their thresholds), QPSK on 4 x 4 over two channel uses (M' = 4), QPSK on
// 1000 receive antennas at 20 dB and -20 dB (|n|^2 near 1000: every row
// sum below DBL_MIN; at -20 dB 0, where the label bits' sums equal the
// total and their shifted logarithms still differ), and QPSK on SISO by the 150-point rule at 40 dB (the outer
// nodes' sums below DBL_MIN). Labels are the Gray code of the candidate index.
const rates_case cases[] = {
    {"SISO 16-QAM", 1, 1, 16, 1, 10.0, 0.4, prior_kind::shaped, {23, 0, 3}},
    {"SISO 16-QAM", 1, 1, 16, 1, -5.0, 1.0, prior_kind::zeros, {0, 10, 0}},
    {"SISO 16-QAM", 1, 1, 16, 1, 30.0, 0.0, prior_kind::point, {9, 0, 0}},
    {"2 x 2 QPSK", 2, 2, 4, 2, 10.0, 0.0, prior_kind::shaped, {0, 3, 0}},
    {"2 x 2 QPSK", 2, 2, 4, 2, 30.0, 0.3, prior_kind::tiny, {17, 0, 2}},
    {"SISO 256-QAM", 1, 1, 256, 1, 30.0, 0.8, prior_kind::shaped, {5, 0, 0}},
    {"SISO 256-QAM", 1, 1, 256, 1, -5.0, 0.5, prior_kind::zeros, {0, 4, 0}},
    {"SISO 256-QAM", 1, 1, 256, 1, 60.0, 1.5, prior_kind::tiny, {3, 0, 0}},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 30.0, 0.6, prior_kind::shaped, {3, 0, 0}},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 10.0, 0.0, prior_kind::tiny, {2, 0, 0}},
    {"2 x 2 16-QAM", 2, 2, 16, 2, -5.0, 0.2, prior_kind::zeros, {2, 0, 0}},
    {"SISO 256-QAM", 1, 1, 256, 1, 20.0, 1.0, prior_kind::shaped, {24, 0, 0}},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 20.0, 0.5, prior_kind::zeros, {8, 0, 0}},
    {"4 x 4 QPSK, T = 2", 4, 4, 4, 2, 10.0, 0.0, prior_kind::zeros, {0, 2, 0}},
    {"1000 x 1 QPSK", 1000, 1, 4, 1, 20.0, 0.5, prior_kind::shaped, {3, 0, 0}},
    {"1000 x 1 QPSK", 1000, 1, 4, 1, -20.0, 0.5, prior_kind::zeros, {2, 0, 0}},
    {"SISO QPSK", 1, 1, 4, 1, 40.0, 0.0, prior_kind::tiny, {0, 150, 0}},
};
constexpr int case_count = static_cast<int>(sizeof cases / sizeof cases[0]);

// Under qemu-user and the sanitizers (SORVANE_SLOW_TARGET) the rows without
// the two largest alphabets, and one engine besides the automatic choice.
#if defined(SORVANE_SLOW_TARGET)
constexpr bool slow_target = true;
#else
constexpr bool slow_target = false;
#endif

bool takes(const rates_case& c) { return !slow_target || product_size(c.order, c.N) <= 16; }

struct rates_link {
    problem p;
    kernel_dims k;
    int L, m;
    std::vector<double> probs;
    std::vector<int> labels;
};

std::vector<double> priors_of(const rates_case& c, const problem& p, int L)
{
    std::vector<double> q(L);
    double sum = 0.0;
    for (int i = 0; i < L; ++i) {
        double e = 0.0;
        for (const cplx& x : p.X[i])
            e += std::norm(x);
        q[i] = std::exp(-c.nu * e);
        if (c.priors == prior_kind::zeros && i % 3 == 1)
            q[i] = 0.0;
        sum += q[i];
    }
    for (double& v : q)
        v /= sum;
    if (c.priors == prior_kind::point)
        for (int i = 0; i < L; ++i)
            q[i] = i == 5 ? 1.0 : 0.0;
    for (int i = 0; c.priors == prior_kind::tiny && i < L; ++i) {
        if (i % 5 == 2)
            q[i] = 3e-308;
        if (i % 5 == 3)
            q[i] = 1e-310;
    }
    return q;
}

rates_link make_link(const rates_case& c, unsigned seed)
{
    const int K = product_size(c.order, c.N);
    rates_link l{make_problem({c.M, c.N, K, unit_qam(c.order), true}, seed), {}, K, 0, {}, {}};
    const int T = c.N / c.Ns;
    int bits = 0;
    while ((1 << (bits * c.N)) < K)
        ++bits;
    l.k = {c.Ns, c.M / T, T, bits};
    const used_dimensions dim = derive_used_dimensions(l.k);
    l.L = dim.L;
    l.m = dim.m;
    l.probs = priors_of(c, l.p, l.L);
    l.labels.resize(l.L);
    for (int i = 0; i < l.L; ++i)
        l.labels[i] = i ^ (i >> 1);
    return l;
}


outcome run(const rates_link& l, const rates_case& c, const rate_choice& choice, bool plain, const fast_options& o = {})
{
    complex_rows H, X;
    fill_rows(H, l.p.H);
    fill_rows(X, l.p.X);
    const rates_input in{l.probs.data(), l.labels.data(), c.noise, choice};
    outcome out{{}, std::vector<double>(l.m, -7.0)};
    out.r.per_bit = out.per_bit.data();
    const double noise_power = std::pow(10.0, -c.snr_db / 10.0);
    std::srand(20270103);
    if (plain)
        rates_plain(H.get(), X.get(), noise_power, l.k, in, out.r);
    else
        rates_fast(H.get(), X.get(), noise_power, l.k, in, out.r, o);
    return out;
}

std::string where_of(const rates_case& c, int row)
{
    return "row " + std::to_string(row) + " (" + c.name + " at " + std::to_string(c.snr_db) + " dB)";
}

std::string choice_name(const rate_choice& s)
{
    return std::string(s.mi ? "mi " : "") + (s.gmi ? "gmi " : "") + (s.bound ? "bound" : "");
}

// The seven non-empty subsets of the rates.
std::vector<rate_choice> subsets()
{
    std::vector<rate_choice> all;
    for (int s = 1; s < 8; ++s)
        all.push_back({(s & 1) != 0, (s & 2) != 0, (s & 4) != 0});
    return all;
}

const sum_engine engines[] = {sum_engine::row_sums, sum_engine::culling, sum_engine::automatic};

const char* engine_name(sum_engine e)
{
    return e == sum_engine::row_sums ? "row sums" : e == sum_engine::culling ? "culling" : "automatic";
}

// Every subset, path and engine of every row against the plain kernel,
// under the environment in force.
void check_rows(const std::string& environment, bool every_subset)
{
    for (int row = 0; row < case_count; ++row) {
        const rates_case& c = cases[row];
        if (!takes(c))
            continue;
        const rates_link l = make_link(c, 4100 + row);
        const std::vector<rate_choice> choices = every_subset ? subsets() : std::vector<rate_choice>{{}};
        for (const rate_choice& s : choices) {
            const outcome expected = run(l, c, s, true);
            for (simd_path path : every_simd_path())
                for (sum_engine e : engines) {
                    if (slow_target && e == sum_engine::row_sums)
                        continue;
                    fast_options o;
                    o.path = path;
                    o.engine = e;
                    expect_same(expected, run(l, c, s, false, o),
                                environment + ", " + where_of(c, row) + ", " + choice_name(s) + ", " +
                                    path_name(path) + ", " + engine_name(e));
                }
        }
    }
}

} // namespace

TEST(RatesFast, EverySubsetPathAndEngineGivesThePlainBits)
{
    check_rows("round to nearest", true);
}

// A directed rounding mode takes the plain kernel; flush-to-zero and
// denormals-are-zero keep the engines (and turn the subnormal priors into
// zeros for both kernels alike).
TEST(RatesFast, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    for (const fp_environment& env : fp_environments()) {
        const fp_environment_scope scope(env);
        check_rows(env.name, false);
    }
}

// The draws and nodes shared out over pools of 2 and 3 workers: the bits of
// none.
TEST(RatesFast, EveryWorkerCountGivesThePlainBits)
{
    std::vector<std::unique_ptr<work_crew>> crews;
    for (int workers : {2, 3})
        crews.emplace_back(new work_crew(workers));
    for (int row = 0; row < case_count; ++row) {
        const rates_case& c = cases[row];
        if (!takes(c))
            continue;
        const rates_link l = make_link(c, 4100 + row);
        const outcome expected = run(l, c, {}, true);
        for (const std::unique_ptr<work_crew>& crew : crews)
            for (sum_engine e : engines) {
                fast_options o;
                o.pool = crew.get();
                o.engine = e;
                expect_same(expected, run(l, c, {}, false, o),
                            where_of(c, row) + ", " + std::to_string(crew->size()) + " workers, " + engine_name(e));
            }
    }
}

// The culling rows are culled: forced, the engine is taken for the noise
// vectors' sums and for the bound's alone.
TEST(RatesFast, ForcedCullingIsTaken)
{
    const rates_case& c = cases[5];
    const rates_link l = make_link(c, 4100 + 5);
    for (const rate_choice& s : {rate_choice{}, rate_choice{false, false, true}}) {
        sum_engine chosen = sum_engine::automatic;
        fast_options o;
        o.engine = sum_engine::culling;
        o.chosen = &chosen;
        run(l, c, s, false, o);
        EXPECT_EQ(chosen, sum_engine::culling) << choice_name(s);
    }
}
