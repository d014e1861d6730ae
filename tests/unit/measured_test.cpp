// The measured rates' kernels: the plain kernel on cases whose bits are
// worked out by hand and against an independent long-double estimate, and
// the shipped kernel against the plain one bit for bit, every field, on
// every instruction-set path this CPU has, with the sweep, the culling walk
// and the automatic choice, and under every floating-point environment.
#include "core/received_table.h"
#include "kernels/measured/measured.h"
#include "tests/support/fixtures.h"
#include "tests/support/fp_environments.h"
#include "tests/support/problems.h"
#include "tests/support/rates_outcome.h"
#include "tests/support/support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

#if defined(SORVANE_SLOW_TARGET)
constexpr bool slow_target = true;
#else
constexpr bool slow_target = false;
#endif

// The samples of a link in its whitened frame: sent uniformly over the
// priors' support, y = S_c + n with n ~ CN(0, I) scaled by `spread`
// (a mismatched receiver), every 50th sample's noise times 300 (its sums
// below DBL_MIN: the shifted logarithm).
struct measured_case {
    const char* name;
    int M, N, order, Ns;
    double snr_db;
    bool zeros;      // every third prior 0
    int n, batches;
    double spread;
};

const measured_case cases[] = {
    {"SISO 64-QAM", 1, 1, 64, 1, 15.0, false, 700, 7, 1.0},
    {"SISO 64-QAM", 1, 1, 64, 1, 40.0, true, 300, 0, 2.0},
    {"SISO 16-QAM", 1, 1, 16, 1, -5.0, false, 200, 2, 0.5},
    {"2 x 2 QPSK", 2, 2, 4, 2, 10.0, true, 500, 5, 1.0},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 25.0, false, 300, 0, 1.3},
    {"4 x 4 QPSK, T = 2", 4, 4, 4, 2, 8.0, false, 200, 0, 1.0},
    {"5 x 5 QPSK, M' = 5, L = 1024", 5, 5, 4, 5, 20.0, false, 90, 3, 1.0},
    {"2 x 2 64-QAM, L = 4096", 2, 2, 64, 2, 25.0, true, 60, 0, 1.0},
};

struct measured_link {
    complex_rows H, X;
    std::unique_ptr<complex_rows> S;
    int L, m, Mp, Np, T;
    std::vector<double> probs;
    std::vector<int> labels, sent;
    std::vector<cplx> y;
};

void make_link(const measured_case& c, unsigned seed, measured_link& l)
{
    const int K = product_size(c.order, c.N);
    const problem p = make_problem({c.M, c.N, K, unit_qam(c.order), true}, seed);
    fill_rows(l.H, p.H);
    fill_rows(l.X, p.X);
    l.T = c.N / c.Ns;
    int bits = 0;
    while ((1 << (bits * c.N)) < K)
        ++bits;
    const used_dimensions dim = derive_used_dimensions(c.Ns, c.M / l.T, l.T, bits);
    l.L = dim.L, l.m = dim.m, l.Mp = dim.Mp, l.Np = dim.Np;
    l.S.reset(new complex_rows(
        build_received_table(l.H.get(), l.X.get(), std::pow(10.0, -c.snr_db / 10.0), l.L, l.Mp, l.Np), l.L));
    l.probs.assign(l.L, 0.0);
    std::vector<int> support;
    for (int i = 0; i < l.L; ++i)
        if (!(c.zeros && i % 3 == 1))
            support.push_back(i);
    for (int i : support)
        l.probs[i] = 1.0 / static_cast<double>(support.size());
    l.labels.resize(l.L);
    for (int i = 0; i < l.L; ++i)
        l.labels[i] = i ^ (i >> 1);
    std::mt19937_64 gen(seed + 1);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
    for (int k = 0; k < c.n; ++k) {
        const int i = support[gen() % support.size()];
        l.sent.push_back(i);
        const double scale = c.spread * (k % 50 == 49 ? 300.0 : 1.0);
        for (int q = 0; q < l.Mp; ++q)
            l.y.push_back(l.S->get()[i][q] + scale * cplx(normal(gen), normal(gen)));
    }
}


outcome run(const measured_link& l, const measured_case& c, bool gmi, bool plain, const fast_options& o = {})
{
    const measured_input in = {l.y.data(), l.sent.data(), c.n, l.probs.data(), l.labels.data(), c.batches,
                               {true, gmi, false}};
    outcome out{{}, std::vector<double>(l.m, -7.0)};
    out.r.per_bit = out.per_bit.data();
    if (plain)
        measured_plain(l.S->get(), l.L, l.Mp, l.m, l.T, in, out.r);
    else
        measured_fast(l.S->get(), l.H.get(), l.L, l.Mp, l.Np, l.m, l.T, in, out.r, o);
    return out;
}

const sum_engine engines[] = {sum_engine::row_sums, sum_engine::culling, sum_engine::automatic};

void check_cases(const std::string& environment)
{
    for (int row = 0; row < static_cast<int>(sizeof cases / sizeof cases[0]); ++row) {
        const measured_case& c = cases[row];
        if (slow_target && product_size(c.order, c.N) > 256)
            continue;
        measured_link l;
        make_link(c, 5200 + row, l);
        for (bool gmi : {false, true}) {
            const outcome expected = run(l, c, gmi, true);
            for (simd_path path : every_simd_path())
                for (sum_engine e : engines) {
                    fast_options o;
                    o.path = path;
                    o.engine = e;
                    expect_same(expected, run(l, c, gmi, false, o),
                                environment + ", row " + std::to_string(row) + " (" + c.name + "), " +
                                    (gmi ? "mi gmi, " : "mi, ") + path_name(path) + ", engine " +
                                    std::to_string(static_cast<int>(e)));
                }
        }
    }
}

// MI_q and the bit-metric rate of a link by an independent route: long
// double, each sum's largest term factored out (log-sum-exp), the labels'
// sets by their bits; the bit-metric rate as H(p) - sum_b H(B_b | Y), each
// conditional entropy the samples' mean of -log2 q(b | y).
struct reference_rates {
    long double mi, gmi;
};
reference_rates reference_of(const measured_link& l, int n)
{
    long double A = 0.0L, G = 0.0L;
    for (int k = 0; k < n; ++k) {
        const int c = l.sent[k];
        std::vector<long double> d(l.L);
        for (int j = 0; j < l.L; ++j) {
            long double sum = 0.0L;
            for (int q = 0; q < l.Mp; ++q)
                sum += std::norm(std::complex<long double>(l.y[k * l.Mp + q]) -
                                 std::complex<long double>(l.S->get()[j][q]));
            d[j] = sum;
        }
        const auto lse = [&](int mask) {
            long double lo = HUGE_VALL, total = 0.0L;
            for (int j = 0; j < l.L; ++j)
                if (l.probs[j] > 0.0 && ((l.labels[j] ^ l.labels[c]) & mask) == 0)
                    lo = std::min(lo, d[j]);
            for (int j = 0; j < l.L; ++j)
                if (l.probs[j] > 0.0 && ((l.labels[j] ^ l.labels[c]) & mask) == 0)
                    total += l.probs[j] * std::exp(-(d[j] - lo));
            return std::log(total) - lo;
        };
        const long double lk = lse(0);
        A += -d[c] - lk;
        for (int b = 0; b < l.m; ++b)
            G += lse(1 << (l.m - 1 - b)) - lk;
    }
    const long double ln2 = std::log(2.0L);
    long double H = 0.0L;
    for (double p : l.probs)
        if (p > 0.0)
            H -= p * std::log(static_cast<long double>(p)) / ln2;
    return {A / n / l.T / ln2, (H + G / n / ln2) / l.T};
}

} // namespace

// Cases whose bits follow by hand (S_j and y in the whitened frame, M' = 1,
// BPSK with uniform priors, labels 0 and 1, T = 1):
// - points 60 apart, each sample on its own point: exp(-3600) = +0, so
//   s = 1/2, l = ln 1/2 = -ln 2, E = 0, and mi = 0 - (-ln 2) / ln 2 = 1;
//   bit 0's set is the sample's own candidate, g = +0 and per_bit = gmi =
//   ngmi = 1;
// - both points at 0.75, the sample on them: s = 1/2 + 1/2 = 1, l = 0,
//   mi = 0 - 0 = +0; l_0 = ln 1/2, per_bit = 1 - (ln 2 / 1) / ln 2 = 0, gmi
//   = ((1 - 1) + 0) / 1 = 0 and ngmi = 1 - (1 - 0) / 1 = 0.
TEST(MeasuredPlain, HandWorkedCases)
{
    const struct {
        const char* name;
        double S0, S1;
        std::vector<int> sent;
        std::vector<cplx> y;
        double mi, per_bit, gmi, ngmi;
    } rows[] = {
        {"separated", 30.0, -30.0, {0, 1}, {30.0, -30.0}, 1.0, 1.0, 1.0, 1.0},
        {"one point", 0.75, 0.75, {1}, {0.75}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& r : rows) {
        complex_rows S;
        S.create(2, 1);
        S.get()[0][0] = r.S0;
        S.get()[1][0] = r.S1;
        const double probs[2] = {0.5, 0.5};
        const int labels[2] = {0, 1};
        const measured_input in = {r.y.data(), r.sent.data(), static_cast<int>(r.sent.size()), probs, labels, 0,
                                   {true, true, false}};
        double per_bit = -7.0;
        rates_result out;
        out.per_bit = &per_bit;
        measured_plain(S.get(), 2, 1, 1, 1, in, out);
        EXPECT_TRUE(same_bits(r.mi, out.mi)) << r.name;
        EXPECT_TRUE(same_bits(r.per_bit, per_bit)) << r.name;
        EXPECT_TRUE(same_bits(r.gmi, out.gmi)) << r.name;
        EXPECT_TRUE(same_bits(r.ngmi, out.ngmi)) << r.name;
    }
}

// A sample 40 from its point and 42 from the other: both terms underflow
// (exp(-1600) = +0), and only the shifted logarithm gives its information
// density, -(1600 + ln(e^-1600 / 2 + e^-1764 / 2)) / ln 2 = 1 - log2(1 +
// e^-164), 1 to far below an ulp; the rounding of l = ln 1/2 - 1600 leaves
// an error below 2^-42.
TEST(MeasuredPlain, UnderflowedSumsTakeTheShiftedLogarithm)
{
    complex_rows S;
    S.create(2, 1);
    S.get()[0][0] = 1.0;
    S.get()[1][0] = -1.0;
    const double probs[2] = {0.5, 0.5};
    const int labels[2] = {0, 1};
    const int sent[1] = {0};
    const cplx y[1] = {41.0};
    const measured_input in = {y, sent, 1, probs, labels, 0, {true, true, false}};
    double per_bit = -7.0;
    rates_result out;
    out.per_bit = &per_bit;
    measured_plain(S.get(), 2, 1, 1, 1, in, out);
    EXPECT_NEAR(out.mi, 1.0, 0x1p-42);
    EXPECT_NEAR(out.gmi, 1.0, 0x1p-42);
}

// The plain kernel against the long-double estimate, within 1e-12 of the
// rates' size (the fixtures' sums of hundreds of terms).
TEST(MeasuredPlain, AgreesWithAnIndependentEstimate)
{
    for (int row = 0; row < 6; ++row) {
        const measured_case& c = cases[row];
        measured_link l;
        make_link(c, 5200 + row, l);
        const outcome got = run(l, c, true, true);
        const reference_rates want = reference_of(l, c.n);
        const double scale = 1.0 + std::fabs(static_cast<double>(want.mi));
        EXPECT_NEAR(got.r.mi, static_cast<double>(want.mi), 1e-12 * scale) << c.name;
        EXPECT_NEAR(got.r.gmi, static_cast<double>(want.gmi), 1e-12 * scale) << c.name;
    }
}

TEST(MeasuredFast, EveryPathAndEngineGivesThePlainBits)
{
    check_cases("round to nearest");
}

// A directed rounding mode takes the plain kernel; flush-to-zero and
// denormals-are-zero keep the engines.
TEST(MeasuredFast, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    for (const fp_environment& env : fp_environments()) {
        const fp_environment_scope scope(env);
        check_cases(env.name);
    }
}

// Forced, the culling walk is taken on a table it is built for.
TEST(MeasuredFast, ForcedCullingIsTaken)
{
    measured_link l;
    make_link(cases[7], 5207, l);
    sum_engine chosen = sum_engine::automatic;
    fast_options o;
    o.engine = sum_engine::culling;
    o.chosen = &chosen;
    run(l, cases[7], true, false, o);
    EXPECT_EQ(chosen, sum_engine::culling);
}
