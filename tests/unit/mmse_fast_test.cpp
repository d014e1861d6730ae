// The shipped MMSE kernel against the plain one, bit for bit (the mutual
// information and every part of E), over a table of links on every
// instruction-set path this CPU has, with each engine choice, over pools of
// workers, under every floating-point environment, on tables with NaN and
// infinite entries and in the subnormal band; and the moments policy's row
// sums against the plain sums where terms lie at the underflow distance.
#include "host/c_api/work_crew.h"
#include "kernels/common/steps.h"
#include "kernels/mmse/mmse_fast.h"
#include "kernels/mmse/mmse_plain.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/exp/self_check.h"
#include "tests/support/fp_environments.h"
#include "tests/support/problems.h"
#include "tests/support/support.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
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

// The links: M x N channel, unit QAM of `order` points per transmit entry
// (0: normal candidates), Ns streams (T = N / Ns), SNR and draws. N' from 1
// to 4, L up to 256; M' = 3 and N' = 3 take the general loops, M' = 4 the
// first look, M' = 8 its fixed path, M' = 0 no distance at all; at 30 and
// 60 dB many terms lie past the underflow distance, and at 60 dB near it.
struct mmse_case {
    const char* name;
    int M, N, order, Ns;
    double snr_db;
    int sim_num;
};

const mmse_case cases[] = {
    {"SISO QPSK", 1, 1, 4, 1, -5.0, 23},
    {"SISO QPSK", 1, 1, 4, 1, 60.0, 9},
    {"SISO 256-QAM", 1, 1, 256, 1, 10.0, 3},
    {"SISO 256-QAM", 1, 1, 256, 1, 40.0, 3},
    {"2 x 2 QPSK", 2, 2, 4, 2, 10.0, 17},
    {"2 x 2 16-QAM", 2, 2, 16, 2, -5.0, 2},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 30.0, 3},
    {"2 x 2 16-QAM", 2, 2, 16, 2, 60.0, 2},
    {"3 x 3 QPSK", 3, 3, 4, 3, 20.0, 3},
    {"4 x 4 QPSK", 4, 4, 4, 4, 10.0, 2},
    {"4 x 4 QPSK", 4, 4, 4, 4, 30.0, 2},
    {"8 x 2 16-QAM", 8, 2, 16, 2, 20.0, 5},
    {"5 x 4 normal, T = 2", 5, 4, 0, 2, 15.0, 11},
    {"1 x 2, M' = 0", 1, 2, 4, 1, 10.0, 3},
    // L = 1024 (36-point grids, the first 32 points an entry): the automatic
    // choice may cull, and at 40 dB most nodes lie past d0.
    {"2 x 2, 32 points", 2, 2, 32, 2, 30.0, 2},
    {"2 x 2, 32 points", 2, 2, 32, 2, 40.0, 2},
};

bool takes(const mmse_case& c) { return !slow_target || c.order * c.N <= 16; }

struct mmse_link {
    problem p;
    kernel_dims k;
    int Np;
};

mmse_link make_link(const mmse_case& c, unsigned seed)
{
    const int K = c.order > 0 ? product_size(c.order, c.N) : 16;
    const int T = c.N / c.Ns;
    int bits = 0;
    while ((1 << (bits * c.N)) < K)
        ++bits;
    return {make_problem({c.M, c.N, K, c.order > 0 ? unit_qam(c.order) : std::vector<cplx>{}, true}, seed),
            {c.Ns, c.M / T, T, bits}, c.Ns * T};
}

struct mmse_out {
    double mi;
    std::vector<cplx> E;
};

// One call, the noise seeded; plain, or fast with `o`.
mmse_out run(const problem& p, const kernel_dims& k, double noise_power, int sim_num, bool plain,
             const fast_options& o = {}, noise_fill fill = fill_gauss_noise)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    const int Np = k.Ns * k.T;
    mmse_out out{0.0, std::vector<cplx>(static_cast<std::size_t>(Np) * Np, cplx(-7.0, -7.0))};
    std::srand(20270104);
    if (plain) {
        out.mi = mmse_plain(H.get(), X.get(), noise_power, sim_num, k, out.E.data(), fill);
    } else {
        fast_options f = o;
        f.fill = fill;
        out.mi = mmse_fast(H.get(), X.get(), noise_power, sim_num, k, out.E.data(), f);
    }
    return out;
}

void expect_same(const mmse_out& want, const mmse_out& got, const std::string& where)
{
    EXPECT_TRUE(same_bits(want.mi, got.mi)) << where << ", mi";
    for (std::size_t c = 0; c < want.E.size(); ++c) {
        EXPECT_TRUE(same_bits(want.E[c].real(), got.E[c].real())) << where << ", E[" << c << "] re";
        EXPECT_TRUE(same_bits(want.E[c].imag(), got.E[c].imag())) << where << ", E[" << c << "] im";
    }
}

std::string where_of(const mmse_case& c, int row)
{
    return "row " + std::to_string(row) + " (" + c.name + " at " + std::to_string(c.snr_db) + " dB)";
}

const sum_engine engines[] = {sum_engine::row_sums, sum_engine::culling, sum_engine::automatic};

const char* engine_name(sum_engine e)
{
    return e == sum_engine::row_sums ? "row sums" : e == sum_engine::culling ? "culling" : "automatic";
}

double power_of(double snr_db) { return std::pow(10.0, -snr_db / 10.0); }

// Every row, path and engine (the automatic one alone where `all_engines`
// is false) against the plain kernel, in the environment in force.
void check_rows(const std::string& environment, bool all_engines)
{
    for (int row = 0; row < static_cast<int>(sizeof cases / sizeof cases[0]); ++row) {
        const mmse_case& c = cases[row];
        if (!takes(c))
            continue;
        const mmse_link l = make_link(c, 5200 + row);
        const mmse_out want = run(l.p, l.k, power_of(c.snr_db), c.sim_num, true);
        for (simd_path path : every_simd_path())
            for (sum_engine e : engines) {
                if (!all_engines && e != sum_engine::automatic)
                    continue;
                fast_options o;
                o.path = path;
                o.engine = e;
                expect_same(want, run(l.p, l.k, power_of(c.snr_db), c.sim_num, false, o),
                            environment + ", " + where_of(c, row) + ", " + path_name(path) + ", " + engine_name(e));
            }
    }
}

} // namespace

TEST(MmseFast, EveryPathAndEngineGivesThePlainBits)
{
    check_rows("round to nearest", true);
}

// A directed rounding mode takes the plain kernel; flush-to-zero and
// denormals-are-zero keep the engine.
TEST(MmseFast, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    for (const fp_environment& env : fp_environments()) {
        const fp_environment_scope scope(env);
        check_rows(env.name, false);
    }
}

// Forced, the culling engine is taken on the L = 1024 rows.
TEST(MmseFast, ForcedCullingIsTaken)
{
    if (slow_target)
        return;
    const int row = 14;
    const mmse_case& c = cases[row];
    const mmse_link l = make_link(c, 5200 + row);
    sum_engine chosen = sum_engine::automatic;
    fast_options o;
    o.engine = sum_engine::culling;
    o.chosen = &chosen;
    run(l.p, l.k, power_of(c.snr_db), c.sim_num, false, o);
    EXPECT_EQ(chosen, sum_engine::culling);
}

TEST(MmseFast, EveryWorkerCountGivesThePlainBits)
{
    const int rows[] = {0, 4, 6, 12};
    for (int workers = 1; workers <= 4; ++workers) {
        work_crew crew(workers);
        for (int row : rows) {
            const mmse_case& c = cases[row];
            const mmse_link l = make_link(c, 5200 + row);
            const int sim_num = slow_target ? 19 : 45;
            const mmse_out want = run(l.p, l.k, power_of(c.snr_db), sim_num, true);
            fast_options o;
            o.pool = &crew;
            expect_same(want, run(l.p, l.k, power_of(c.snr_db), sim_num, false, o),
                        where_of(c, row) + ", " + std::to_string(workers) + " workers");
        }
    }
}

// A NaN or an infinity in H or in X, candidates whose differences overflow
// (+-1e308), and noise powers that leave the normalised table non-finite:
// the plain kernel's bits, NaN payloads included.
TEST(MmseFast, NonFiniteTablesGiveThePlainBits)
{
    const mmse_case& c = cases[4];
    const mmse_link clean = make_link(c, 77);
    struct change {
        const char* name;
        bool in_H;
        int r, k;
        cplx value;
    };
    const change changes[] = {
        {"NaN in H", true, 1, 0, {qnan, 0.3}},   {"-NaN in H", true, 0, 1, {0.2, -qnan}},
        {"inf in H", true, 0, 0, {pinf, 0.0}},   {"-inf in H", true, 1, 1, {0.1, -pinf}},
        {"NaN in X", false, 5, 1, {qnan, 1.0}},  {"inf in X", false, 0, 0, {1.0, pinf}},
        {"1e308 in X", false, 3, 0, {1e308, 0.0}}, {"-1e308 in X", false, 9, 0, {-1e308, 0.0}},
    };
    for (const change& ch : changes) {
        problem p = clean.p;
        (ch.in_H ? p.H : p.X)[ch.r][ch.k] = ch.value;
        // +-1e308 under a channel of 1e-10: the table stays finite, the
        // candidates' difference overflows, and the plain sums take
        // exp(-inf) * inf = NaN.
        if (std::string(ch.name) == "-1e308 in X") {
            p.X[2][0] = {1e308, 0.0};
            for (auto& row : p.H)
                for (cplx& h : row)
                    h *= 1e-10;
        }
        const mmse_out want = run(p, clean.k, 0.1, 3, true);
        for (simd_path path : every_simd_path()) {
            fast_options o;
            o.path = path;
            expect_same(want, run(p, clean.k, 0.1, 3, false, o), std::string(ch.name) + ", " + path_name(path));
        }
    }
    for (double noise_power : {0.0, -1.0, qnan, -qnan, pinf})
        for (simd_path path : every_simd_path()) {
            fast_options o;
            o.path = path;
            expect_same(run(clean.p, clean.k, noise_power, 2, true), run(clean.p, clean.k, noise_power, 2, false, o),
                        "noise power " + std::to_string(noise_power) + ", " + path_name(path));
        }
}

namespace {

double scripted_energy = 0.0;
// Noise of a scripted energy: n_0 = sqrt(scripted_energy), the rest 0.
void scripted_fill(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {k == 0 ? std::sqrt(scripted_energy) : 0.0, 0.0};
}

rows_list column(std::vector<cplx> v)
{
    rows_list rows;
    for (const cplx& x : v)
        rows.push_back({x});
    return rows;
}

} // namespace

// Rows whose sums lie below DBL_MIN, where E is taken in the shifted frame:
// +-0.05 and +-30 on h = 1 at noise energies about the band (exp(-e) is
// subnormal for e in (708.4, 745.1)); BPSK on M' rows of 0.05, whose
// self-distances (about M') reach into the band from either side; and
// 1000 x 1 QPSK at 20 dB, every term of every row 0.
TEST(MmseFast, SubnormalBandGivesThePlainBits)
{
    const problem near{{{{1, 0}}}, column({{0.05, 0}, {-0.05, 0}})};
    const problem far{{{{1, 0}}}, column({{30, 0}, {-30, 0}})};
    for (const problem* p : {&near, &far})
        for (double e : {700.0, 712.0, 741.0, 744.0, 745.2, 760.0}) {
            scripted_energy = e;
            const mmse_out want = run(*p, {1, 1, 1, 1}, 1.0, 3, true, {}, scripted_fill);
            for (simd_path path : every_simd_path()) {
                fast_options o;
                o.path = path;
                expect_same(want, run(*p, {1, 1, 1, 1}, 1.0, 3, false, o, scripted_fill),
                            "energy " + std::to_string(e) + ", " + path_name(path));
            }
        }
    for (int Mp : {600, 700, 730, 760, 800}) {
        const problem p{rows_list(Mp, std::vector<cplx>{{0.05, 0}}), column({{1, 0}, {-1, 0}})};
        const mmse_out want = run(p, {1, Mp, 1, 1}, 1.0, slow_target ? 20 : 200, true);
        for (simd_path path : every_simd_path()) {
            fast_options o;
            o.path = path;
            expect_same(want, run(p, {1, Mp, 1, 1}, 1.0, slow_target ? 20 : 200, false, o),
                        "M' = " + std::to_string(Mp) + ", " + path_name(path));
        }
    }
    const problem wide = make_problem({1000, 1, 4, unit_qam(4)}, 9);
    const mmse_out want = run(wide, {1, 1000, 1, 2}, 0.01, 3, true);
    EXPECT_TRUE(std::isfinite(want.E[0].real()));
    for (simd_path path : every_simd_path()) {
        fast_options o;
        o.path = path;
        expect_same(want, run(wide, {1, 1000, 1, 2}, 0.01, 3, false, o), std::string("1000 x 1, ") + path_name(path));
    }
}

// The bound of the underflow distance: here (glibc 2.28 or newer) d0 = 746,
// and the platform's exp(-d) is +0 on a sweep of [746, 1100] (the proof's
// claim, tried), while exp(-744) is not (the bound is near the edge; the
// smallest subnormal is exp(-745.13)).
TEST(MmseFast, UnderflowDistanceIsWherePlatformExpIsZero)
{
    ASSERT_TRUE(same_bits(underflow_distance_bound, underflow_distance()));
    double (*volatile platform_exp)(double) = std::exp;
    std::mt19937_64 gen(746);
    std::uniform_real_distribution<double> d(746.0, 1100.0);
    for (int q = 0; q < (slow_target ? 20000 : 400000); ++q) {
        const double x = q < 1000 ? 746.0 + q * 0x1p-40 : d(gen);
        ASSERT_TRUE(same_bits(0.0, platform_exp(-x))) << x;
    }
    EXPECT_GT(platform_exp(-744.0), 0.0);
}

namespace {

// The moments policy's sums, and the culling walk's, on a table of L rows of M' = Mp dimensions
// whose row 0 lies at the distances 740 + 0.05 j from the others
// (through 746.35; exp(-d) is subnormal up to 745.13, 0 past it) split
// evenly over the dimensions; the candidates x_j = (j + 1) + (j / 2) i, so row 0's u_0 is a sum of
// subnormal terms that each change it. Against the plain sums with
// pair_distance and add_difference_term, for three draws of small noise.
void check_moment_sums(int Mp)
{
    const int L = 128, D = 3;
    complex_rows S, X;
    S.create(L, Mp);
    X.create(L, 1);
    for (int j = 0; j < L; ++j) {
        const double part = std::sqrt((740.0 + 0.05 * j) / Mp);
        for (int k = 0; k < Mp; ++k)
            S.get()[j][k] = j == 0 ? cplx(0.0, 0.0) : cplx(part, 0.0);
        X.get()[j][0] = {j + 1.0, j / 2.0};
    }
    const double noise[D] = {0.0, 1e-9, -2e-9};
    std::vector<double> n_re(D * Mp), n_im(D * Mp, 0.0);
    for (int u = 0; u < D; ++u)
        for (int k = 0; k < Mp; ++k)
            n_re[u * Mp + k] = noise[u];
    packed_table table, cand;
    const std::unique_ptr<double[]> a = new_packed_table(S.get(), L, Mp, table);
    const std::unique_ptr<double[]> b = new_packed_table(X.get(), L, 1, cand);
    const std::ptrdiff_t stride = table.stride;
    cull_index index;
    build_cull_index(table, nullptr, cull_tree_leaf, cull_tree_fan, index);
    for (int walk = 0; walk < 2; ++walk)
    for (simd_path path : every_simd_path()) {
        std::vector<double> sums(D * 3 * stride, -1.0);
        if (walk == 0)
            engines_of(path).rows_moments(table, cand, D, n_re.data(), n_im.data(), underflow_distance(),
                                          sums.data());
        else
            engines_of(path).cull_moments(index, table, cand, D, n_re.data(), n_im.data(), underflow_distance(),
                                          2e-9, sums.data(), nullptr, nullptr);
        for (int u = 0; u < D; ++u) {
            std::vector<cplx> n(Mp, cplx(noise[u], 0.0));
            for (int i = 0; i < L; ++i) {
                double s = 0.0;
                cplx ui(0.0, 0.0);
                for (int j = 0; j < L; ++j) {
                    const double w = std::exp(-pair_distance(S.get()[i], S.get()[j], n.data(), Mp));
                    s = s + w;
                    add_difference_term(&ui, w, X.get()[i], X.get()[j], 1);
                }
                const double* got = sums.data() + u * 3 * stride;
                const std::string where =
                    std::string(walk == 0 ? "row sums" : "culling") + ", M' = " + std::to_string(Mp) + ", draw " +
                    std::to_string(u) + ", row " + std::to_string(i) + ", " + path_name(path);
                EXPECT_TRUE(same_bits(s, got[i])) << where << ", s";
                EXPECT_TRUE(same_bits(ui.real(), got[stride + i])) << where << ", Re u";
                EXPECT_TRUE(same_bits(ui.imag(), got[2 * stride + i])) << where << ", Im u";
            }
        }
    }
}

} // namespace

TEST(MmseFast, MomentSumsKeepEveryTermThatIsNotZero)
{
    for (int Mp : {1, 4})
        check_moment_sums(Mp);
}

// The wide form of every path against the platform's exp on (-1024, 0]
// (the special case of a negative exponent in lanes from -512 down), with
// every twentieth argument past the subnormal edge.
TEST(MmseFast, WideExpLanesGiveThePlatformsBits)
{
    double (*volatile platform_exp)(double) = std::exp;
    std::mt19937_64 gen(1024);
    std::uniform_real_distribution<double> wide(-1023.99, 0.0), edge(-746.0, -708.0);
    const int count = slow_target ? 40000 : 2000000;
    std::vector<double> x(count), y(count);
    for (int q = 0; q < count; ++q)
        x[q] = q % 20 == 0 ? edge(gen) : wide(gen);
    for (simd_path path : every_simd_path()) {
        EXPECT_TRUE(exp_wide_lanes_match_platform(engines_of(path).exp_wide)) << path_name(path);
        engines_of(path).exp_wide(x.data(), y.data(), count);
        int differ = 0;
        for (int q = 0; q < count; ++q)
            differ += !same_bits(platform_exp(x[q]), y[q]);
        EXPECT_EQ(differ, 0) << path_name(path);
    }
}
