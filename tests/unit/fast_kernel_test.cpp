// The shipped kernels against the plain ones, bit for bit, on every
// instruction-set path this CPU has, over a seeded table of shapes and SNRs.
#include "simd/dispatch/simd_path.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "tests/support/fp_environments.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// Dimensions the kernels take, worked out by derive from a shape and handed over as the four
// leading values of their argument.
struct dims {
    int Ns, Nr, T, bits;
};

// Integer divisions throughout, so N must be a multiple of Ns and M a multiple of T for nothing to
// be lost, and Ns must not exceed N or T becomes 0 and divides M.
dims derive(const shape& s)
{
    const int T = s.N / s.Ns;
    // The cast truncates log2(K) before the division by N: K = 16 and N = 2 give 4 / 2 = 2 bits. A
    // quotient that rounded just below a whole number would lose a whole unit here.
    return {s.Ns, s.M / T, T, static_cast<int>(std::log(double(s.K)) / 0.6931471805599453) / s.N};
}

std::vector<simd_path> paths() { return every_simd_path(); }

// The bound by the plain kernel, the reference value. The matrices are filled afresh in each call,
// so nothing one kernel does to its rows can reach the next call.
double floor_plain(const problem& p, double noise_power, dims d)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    return lower_bound_plain(H.get(), X.get(), noise_power, {d.Ns, d.Nr, d.T, d.bits});
}

// The same call on a forced path, with its own copy of the matrices, so that only the kernel and
// the path differ from floor_plain.
double floor_fast(const problem& p, double noise_power, dims d, simd_path path)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    return lower_bound_fast(H.get(), X.get(), noise_power, {d.Ns, d.Nr, d.T, d.bits}, {path});
}

// The fast Monte Carlo kernel on `path`, called as the plain one is.
auto mc_fast_on(simd_path path)
{
    // The path is captured by value because the closure outlives this function's parameter.
    return [path](complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, const kernel_dims& k) {
        return mutual_info_fast(H, X, noise_power, sim_num, k, {path});
    };
}

// What one Monte Carlo run leaves behind: its result and the text it wrote to stdout, kept
// together so that a test can compare both.
struct mc_outcome {
    double value;
    std::string out;
};

// Takes the kernel as a callable, so the plain and the fast one go through the same preparation,
// seeding and capture.
template <class Kernel>
mc_outcome mc_run(const problem& p, double noise_power, int sim_num, dims d, Kernel kernel)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    // Reseeding before each run gives both kernels the same rand() sequence. Without it the second
    // run would continue where the first stopped, and the bits could not be compared.
    std::srand(20261222);
    stdout_capture capture;
    // The kernel must have returned before finish() collects the text, hence the separate
    // variable.
    const double v = kernel(H.get(), X.get(), noise_power, sim_num, kernel_dims{d.Ns, d.Nr, d.T, d.bits});
    return {v, capture.finish()};
}

const std::vector<shape> shapes = shapes_of(fast_set);
// Each value becomes a noise power 10^(-snr / 10): -20 dB gives 100, and 60 dB gives 1e-6.
const double snrs_db[] = {-20.0, -5.0, 10.0, 30.0, 60.0};

} // namespace

TEST(FastKernels, LowerBoundMatchesPlainOnEveryPath)
{
    // The seed advances once per shape and alphabet, so one problem serves all SNRs and paths,
    // while no two problems of this test share a seed.
    unsigned seed = 1;
    for (const shape& s : shapes)
        for (bool qam : {false, true}) {
            const problem p = make_problem({s.M, s.N, s.K, qam ? unit_qam(4) : std::vector<cplx>{}}, seed++);
            const dims d = derive(s);
            for (double snr : snrs_db) {
                const double noise_power = std::pow(10.0, -snr / 10.0);
                // The reference does not depend on the path, so it is computed once per SNR and
                // reused for each path.
                const double expected = floor_plain(p, noise_power, d);
                for (simd_path path : paths())
                    EXPECT_TRUE(same_bits(expected, floor_fast(p, noise_power, d, path)))
                        << s.name << (qam ? " QPSK" : " normal") << " at " << snr << " dB, " << path_name(path);
            }
        }
}

TEST(FastKernels, MonteCarloMatchesPlainOnEveryPath)
{
    unsigned seed = 100;
    for (const shape& s : shapes)
        for (bool qam : {false, true}) {
            const problem p = make_problem({s.M, s.N, s.K, qam ? unit_qam(4) : std::vector<cplx>{}}, seed++);
            const dims d = derive(s);
            for (double snr : snrs_db) {
                const double noise_power = std::pow(10.0, -snr / 10.0);
                const mc_outcome expected = mc_run(p, noise_power, s.sim_num, d,
                    [](auto... a) { return mutual_info_plain(a...); });
                for (simd_path path : paths()) {
                    // Each path starts again from the seed set in mc_run, so its draws line up
                    // with those behind the expected outcome.
                    const mc_outcome got = mc_run(p, noise_power, s.sim_num, d, mc_fast_on(path));
                    EXPECT_TRUE(same_bits(expected.value, got.value))
                        << s.name << (qam ? " QPSK" : " normal") << " at " << snr << " dB, " << path_name(path);
                    // Text written to stdout is part of what the fast kernel must reproduce, not
                    // only the returned number.
                    EXPECT_EQ(expected.out, got.out);
                }
            }
        }
}

TEST(FastKernels, LargestAlphabetMatchesPlain)
{
    // 64-QAM on 2 x 2: L = 4096, several row blocks; one draw of sorvane.
    const shape s = {"2 x 2 64-QAM", 2, 2, 4096, 2, 1};
    std::vector<cplx> q64;
    // Levels run from -7 to 7 in steps of 2. Their mean square is (49 + 25 + 9 + 1) / 4 = 21 per
    // axis, 42 for both, so dividing by sqrt(42) gives unit average energy.
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            q64.emplace_back((2 * a - 7) / std::sqrt(42.0), (2 * b - 7) / std::sqrt(42.0));
    const problem p = make_problem({s.M, s.N, s.K, q64}, 7);
    const dims d = derive(s);
    // Guards the truncation in derive: log2(4096) = 12 over N = 2 is 6, but a quotient a hair
    // under 12 would be cut to 11 and give 5, and the kernels would run with the wrong dimensions.
    ASSERT_EQ(d.bits, 6);
    for (double snr : {-5.0, 30.0}) {
        const double noise_power = std::pow(10.0, -snr / 10.0);
        const double expected = floor_plain(p, noise_power, d);
        const mc_outcome mc = mc_run(p, noise_power, 1, d, [](auto... a) { return mutual_info_plain(a...); });
        for (simd_path path : paths()) {
            EXPECT_TRUE(same_bits(expected, floor_fast(p, noise_power, d, path))) << snr << " " << path_name(path);
            EXPECT_TRUE(same_bits(mc.value, mc_run(p, noise_power, 1, d, mc_fast_on(path)).value))
                << snr << " " << path_name(path);
        }
    }
}

TEST(FastKernels, NonFiniteDataAndEdgeCountsMatchPlain)
{
    const shape s = {"2 x 2, L=16", 2, 2, 16, 2, 3};
    const problem clean = make_problem({s.M, s.N, s.K, unit_qam(4)}, 55);
    const dims d = derive(s);
    std::vector<std::pair<const char*, problem>> variants;
    // Each variant starts from the clean problem again, so it carries one altered entry and a
    // failure points to that entry alone.
    problem p = clean;
    p.H[1][0] = {pinf, 0.0};
    variants.push_back({"infinite channel entry", p});
    p = clean;
    p.X[9][1] = {0.5, qnan};
    variants.push_back({"NaN candidate entry", p});
    p = clean;
    // Finite itself, but its square, about 1e600, overflows a double to infinity, so the
    // non-finite values arise inside the kernel and not in its input.
    p.X[3][0] = {1e300, 1e300};
    variants.push_back({"huge candidate entry", p});
    for (const auto& v : variants)
        for (double noise_power : {1.0, 0.01})
            for (simd_path path : paths()) {
                EXPECT_TRUE(same_bits(floor_plain(v.second, noise_power, d), floor_fast(v.second, noise_power, d, path)))
                    << v.first << " " << path_name(path);
                // Zero and negative draw counts must give what the plain kernel gives, in value
                // and in output; 2 is the ordinary case beside them.
                for (int sim_num : {0, -3, 2}) {
                    const mc_outcome a = mc_run(v.second, noise_power, sim_num, d,
                                                [](auto... x) { return mutual_info_plain(x...); });
                    const mc_outcome b = mc_run(v.second, noise_power, sim_num, d,
                                                mc_fast_on(path));
                    EXPECT_TRUE(same_bits(a.value, b.value)) << v.first << " sim_num " << sim_num;
                    EXPECT_EQ(a.out, b.out) << v.first << " sim_num " << sim_num;
                }
            }
    // A noise power that leaves the normalised table non-finite: the plain
    // kernel's bits, NaN payloads included.
    for (double noise_power : {0.0, -1.0, qnan, -qnan, pinf})
        for (simd_path path : paths()) {
            // The comparison has to be on bits: with == two identical NaNs would count as
            // different, and +0 and -0 as equal.
            EXPECT_TRUE(same_bits(floor_plain(clean, noise_power, d), floor_fast(clean, noise_power, d, path)))
                << noise_power << " " << path_name(path);
            const mc_outcome a = mc_run(clean, noise_power, 2, d, [](auto... x) { return mutual_info_plain(x...); });
            const mc_outcome b = mc_run(clean, noise_power, 2, d, mc_fast_on(path));
            EXPECT_TRUE(same_bits(a.value, b.value)) << noise_power << " " << path_name(path);
            EXPECT_EQ(a.out, b.out);
        }
}

TEST(FastKernels, UnderflowedRowsMatchPlain)
{
    // 1000 receive dimensions at high SNR: every term of a row underflows.
    const shape s = {"1000 x 1", 1000, 1, 4, 1, 3};
    // N = Ns = 1 makes T = 1, so all 1000 rows count as receive dimensions. A sum of squares over
    // that many dimensions easily passes 745, beyond which exp(-d) is zero in double precision.
    const problem p = make_problem({s.M, s.N, s.K, unit_qam(4)}, 9);
    const dims d = derive(s);
    for (simd_path path : paths()) {
        const mc_outcome a = mc_run(p, 0.01, 3, d, [](auto... x) { return mutual_info_plain(x...); });
        const mc_outcome b = mc_run(p, 0.01, 3, d, mc_fast_on(path));
        // Equal bits alone would also hold for two equal infinities or NaNs, so the reference
        // itself must be finite although its rows underflow.
        EXPECT_TRUE(std::isfinite(a.value));
        EXPECT_TRUE(same_bits(a.value, b.value)) << path_name(path);
    }
}

TEST(FastKernels, NonFiniteLaterDimensionMatchesPlain)
{
    // Four receive dimensions at high SNR, where the first dimension alone
    // puts most terms past their thresholds: non-finite channel entries of
    // later dimensions make every term NaN, which must still reach the sums,
    // with the plain kernel's payload, also where two kinds of NaN meet (the
    // default NaN of inf - inf and a NaN entry's own).
    const shape s = {"4 x 4, L=256", 4, 4, 256, 4, 2};
    const problem clean = make_problem({s.M, s.N, s.K, unit_qam(4)}, 77);
    const dims d = derive(s);
    // One replaced channel entry: dimension is the row of H and column its column, both counted
    // from 0, so dimension 1 is already a later one.
    struct entry {
        int dimension, column;
        cplx value;
    };
    // The CPU's default NaN (negative on x86-64, positive on ARM), as an
    // entry of the same kind as the inf - inf of the other dimension.
    volatile double infinity = pinf;
    // Reading a volatile forces the subtraction to happen at run time; folded by the compiler, the
    // NaN could carry another sign than the CPU's.
    const double default_nan = infinity - infinity;
    // The first variant has a single NaN. The others combine two sources in different dimensions,
    // with the order and signs varied, because which payload survives an addition of two NaNs can
    // depend on the order of the operands.
    const std::vector<entry> variants[] = {
        {{1, 2, {qnan, 0.0}}},
        {{2, 1, {default_nan, 0.0}}, {3, 3, {0.0, pinf}}},
        {{3, 0, {qnan, 0.0}}, {1, 2, {pinf, 0.0}}},
        {{0, 1, {-qnan, 0.0}}, {2, 0, {qnan, 0.0}}},
    };
    for (const std::vector<entry>& v : variants) {
        problem p = clean;
        for (const entry& e : v)
            p.H[e.dimension][e.column] = e.value;
        for (double noise_power : {1e-3, 1e-6})
            for (simd_path path : paths()) {
                // The variant's index is its distance from the start of the array, which works
                // only while v is a reference to the element and not a copy.
                const int n = static_cast<int>(&v - variants);
                EXPECT_TRUE(same_bits(floor_plain(p, noise_power, d), floor_fast(p, noise_power, d, path)))
                    << "variant " << n << " " << path_name(path);
                const mc_outcome a = mc_run(p, noise_power, 2, d, [](auto... x) { return mutual_info_plain(x...); });
                const mc_outcome b =
                    mc_run(p, noise_power, 2, d, mc_fast_on(path));
                EXPECT_TRUE(same_bits(a.value, b.value)) << "variant " << n << " " << path_name(path);
            }
    }
}

TEST(FastKernels, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    // Under a directed rounding mode the skip rule and the bound's shared
    // terms no longer hold: the fast kernels must give the plain kernel's
    // bits under the same mode however it was set, and under FTZ and DAZ.
    for (const fp_environment& env : fp_environments()) {
        // Restarting the seed here gives each environment the same problems, so the counts printed
        // per environment are comparable.
        unsigned seed = 300;
        int differing = 0, compared = 0;
        for (const shape& s : shapes) {
            const problem p = make_problem({s.M, s.N, s.K, unit_qam(4)}, seed++);
            const dims d = derive(s);
            for (double snr : snrs_db) {
                const double noise_power = std::pow(10.0, -snr / 10.0);
                // Entered only after the problem, the dimensions and the noise power are computed,
                // so these inputs do not vary with the environment; a directed rounding could
                // otherwise tip the truncation in derive. The reference and the fast runs below
                // all fall within the scope.
                const fp_environment_scope scope(env);
                const double floor_expected = floor_plain(p, noise_power, d);
                const mc_outcome mc_expected = mc_run(p, noise_power, s.sim_num, d,
                    [](auto... a) { return mutual_info_plain(a...); });
                for (simd_path path : paths()) {
                    const double floor_got = floor_fast(p, noise_power, d, path);
                    const mc_outcome mc_got = mc_run(p, noise_power, s.sim_num, d, mc_fast_on(path));
                    EXPECT_TRUE(same_bits(floor_expected, floor_got))
                        << env.name << ", bound, " << s.name << " at " << snr << " dB, " << path_name(path);
                    EXPECT_TRUE(same_bits(mc_expected.value, mc_got.value))
                        << env.name << ", sorvane, " << s.name << " at " << snr << " dB, " << path_name(path);
                    // The expectations above do not stop the test, so these counters cover the
                    // whole sweep: two results per path, the bound and the Monte Carlo value.
                    differing += bits_of(floor_expected) != bits_of(floor_got);
                    differing += bits_of(mc_expected.value) != bits_of(mc_got.value);
                    compared += 2;
                }
            }
        }
        std::printf("%s: %d of %d results differ\n", env.name, differing, compared);
    }
}
