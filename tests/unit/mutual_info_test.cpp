#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <sys/resource.h>

namespace {


struct outcome {
    double value;
    std::string out;
};

outcome estimate(const rows_list& h, const rows_list& x, double noise_power, int sim_num, int Ns,
                 int Nr, int T, int bits, noise_fill fill = fill_gauss_noise)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    stdout_capture capture;
    const double value = mutual_info_plain(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits}, fill);
    return {value, capture.finish()};
}

void worked_sample(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {0.5, 0.25};
}

void nan_sample(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {k == 0 ? qnan : 0.1, 0.0};
}

rows_list column(const std::vector<cplx>& points)
{
    rows_list rows;
    for (cplx p : points)
        rows.push_back({p});
    return rows;
}

const char both_warnings[] = "Nan occours 2.\nNan occours 3.\n";

} // namespace

TEST(MutualInfo, WorkedDraw)
{
    // H = [1], candidates 0, 1, 3, 2i, one draw with n0 = 0.5 + 0.25i. The
    // expected value is the definition evaluated term by term.
    const std::vector<cplx> s = {{0, 0}, {1, 0}, {3, 0}, {0, 2}};
    const cplx n0(0.5, 0.25);
    const double e_t = 0.5 * 0.5 + 0.25 * 0.25;
    double a_t = 0.0;
    for (int i = 0; i < 4; ++i) {
        double s_i = 0.0;
        for (int j = 0; j < 4; ++j) {
            const double x = (s[i].real() - s[j].real()) + n0.real();
            const double y = (s[i].imag() - s[j].imag()) + n0.imag();
            s_i = s_i + std::exp(-(0.0 + (x * x + y * y)));
        }
        a_t = a_t + std::log(s_i);
    }
    EXPECT_NEAR(a_t, -0.27033761160, 1e-11);
    const double expected = 2.0 - ((e_t / 1.0 + (a_t / 1.0) / 4.0) / (1.0 * 0.6931471805599453));

    const outcome got = estimate({{{1, 0}}}, column(s), 1.0, 1, 1, 1, 1, 2, worked_sample);
    EXPECT_TRUE(same_bits(expected, got.value));
    EXPECT_NEAR(got.value, 1.64666148263, 1e-11);  // S[j] - S[i] would give 1.63402265108
    EXPECT_EQ(got.out, "");
}

TEST(MutualInfo, EdgeCases)
{
    const rows_list one = {{{1, 0}}};
    const rows_list pm1 = column({{1, 0}, {-1, 0}});
    const struct {
        const char* name;
        rows_list H, X;
        double noise_power;
        int sim_num, Ns, Nr, T, bits;
        double expected;   // bit pattern; NaN means "is NaN"; tolerance below
        double tol;
        const char* out;
        bool draws;        // whether the generator moves on
    } cases[] = {
        {"sim_num = 0", one, pm1, 1.0, 0, 1, 1, 1, 1, qnan, 0, both_warnings, false},
        {"sim_num < 0 is exactly R", one, pm1, 1.0, -4, 1, 1, 1, 1, 1.0, 0, "", false},
        {"M' = 0 is exactly 0", {}, pm1, 1.0, 3, 1, 0, 1, 1, 0.0, 0, "", false},
        {"L = 1 lies near 0", one, {{{0.6, 0.8}}}, 0.5, 50, 1, 1, 1, 0, 0.0, 1e-14, "", true},
        {"L = 0: only the third warning", one, pm1, 1.0, 2, 1, 1, 1, -1, qnan, 0, "Nan occours 3.\n", true},
        {"infinite channel entry", {{{pinf, 0}}}, pm1, 1.0, 2, 1, 1, 1, 1, qnan, 0, both_warnings, true},
        {"NaN candidate", one, column(std::vector<cplx>{{1, 0}, {qnan, 0}}), 1.0, 2, 1, 1, 1, 1, qnan, 0, both_warnings, true},
        {"noise_power = 0", one, pm1, 0.0, 2, 1, 1, 1, 1, qnan, 0, both_warnings, true},
        {"noise_power < 0", one, pm1, -2.0, 2, 1, 1, 1, 1, qnan, 0, both_warnings, true},
    };
    for (const auto& c : cases) {
        std::srand(2024);
        const int first = std::rand();
        std::srand(2024);
        const outcome got = estimate(c.H, c.X, c.noise_power, c.sim_num, c.Ns, c.Nr, c.T, c.bits);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got.value)) << c.name;
        else if (c.tol > 0)
            EXPECT_NEAR(got.value, c.expected, c.tol) << c.name;
        else
            EXPECT_TRUE(same_bits(c.expected, got.value)) << c.name;
        EXPECT_EQ(got.out, c.out) << c.name;
        EXPECT_EQ(std::rand() != first, c.draws) << c.name;
    }
}

TEST(MutualInfo, NaNNoiseEndsTheCall)
{
    try {
        estimate({{{1, 0}}, {{1, 0}}}, column({{1, 0}, {-1, 0}}), 1.0, 1, 1, 2, 1, 1, nan_sample);
        ADD_FAILURE() << "no error";
    } catch (const call_error& e) {
        EXPECT_STREQ(e.what(), "NaN occours 1.");
    }
}

TEST(MutualInfo, EveryTermUnderflowingStaysFiniteNearR)
{
    // 1000 receive dimensions: a draw's noise energy, which is each row's
    // self-distance, is about 1000, so every exp(-d) of a row underflows.
    const int Mp = 1000;
    rows_list h(Mp, std::vector<cplx>{{1, 0}});
    const rows_list x = column({{1, 0}, {-1, 0}});
    std::srand(5);
    std::vector<cplx> n(Mp);
    fill_gauss_noise(n.data(), noise_scale, Mp);
    double e = 0.0;
    for (const cplx& v : n)
        e += std::norm(v);
    EXPECT_EQ(std::exp(-e), 0.0);

    std::srand(5);
    const outcome got = estimate(h, x, 0.01, 1, 1, Mp, 1, 1);
    EXPECT_TRUE(std::isfinite(got.value));
    EXPECT_NEAR(got.value, 1.0, 1e-9);
    EXPECT_EQ(got.out, "");
}

namespace {

// Noise of a scripted energy: n_0 = sqrt(scripted_energy), the rest 0.
double scripted_energy = 0.0;
void scripted_sample(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {k == 0 ? std::sqrt(scripted_energy) : 0.0, 0.0};
}

// The estimate of every kernel: the plain one, then the fast one on each
// instruction-set path this CPU has.
std::vector<double> every_kernel(const rows_list& h, const rows_list& x, double noise_power, int sim_num,
                                 int Ns, int Nr, int T, int bits, noise_fill fill, unsigned seed)
{
    std::vector<double> got;
    const std::vector<simd_path> paths = every_simd_path();
    for (int k = -1; k < static_cast<int>(paths.size()); ++k) {
        complex_rows H, X;
        fill_rows(H, h);
        fill_rows(X, x);
        std::srand(seed);
        got.push_back(k < 0 ? mutual_info_plain(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits}, fill)
                            : mutual_info_fast(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits},
                                               {paths[k], fill}));
    }
    return got;
}

} // namespace

TEST(MutualInfo, SubnormalRowSumsKeepTheirLogarithm)
{
    // Candidates +-30 on h = 1: the only term of a row that is not 0 is its
    // own, exp(-e) with e the draw's energy, so each sample is exactly
    // e + (-e - e) / 2 = 0 and the estimate is 1. Between 708 and 745.13
    // exp(-e) is subnormal (ln of it taken directly is off by up to a nat);
    // above it, it is 0.
    const rows_list pm30 = column({{30, 0}, {-30, 0}});
    for (double e : {700.0, 720.0, 744.0, 745.2}) {
        scripted_energy = e;
        for (double v : every_kernel({{{1, 0}}}, pm30, 1.0, 3, 1, 1, 1, 1, scripted_sample, 1))
            EXPECT_NEAR(v, 1.0, 1e-12) << "energy " << e;
    }
    // An infinite distance beside the finite self-distance: 1e300 apart,
    // the difference squares to +inf and adds 0, as in the plain sum.
    const rows_list far = column({{0, 0}, {1e300, 0}});
    for (double e : {744.0, 745.2}) {
        scripted_energy = e;
        for (double v : every_kernel({{{1, 0}}}, far, 1.0, 2, 1, 1, 1, 1, scripted_sample, 1))
            EXPECT_NEAR(v, 1.0, 1e-12) << "energy " << e << " beside an infinite distance";
    }
}

TEST(MutualInfo, SubnormalBandAcrossReceiveDimensions)
{
    // Candidates +-1 on M' identical rows of 10 at noise power 1: the exact
    // answer is 1 bit. Self-distances near M' fall in the subnormal band for
    // M' from about 708 to 745 and reach into it from either side.
    const rows_list pm1 = column({{1, 0}, {-1, 0}});
    for (int Mp : {600, 700, 730, 760, 800, 1000}) {
        const rows_list h(Mp, std::vector<cplx>{{10, 0}});
        const std::vector<double> got = every_kernel(h, pm1, 1.0, 4000, 1, Mp, 1, 1, fill_gauss_noise, 2026);
        std::printf("M' = %4d: %.10f\n", Mp, got[0]);
        for (double v : got)
            EXPECT_NEAR(v, 1.0, 1e-9) << "M' = " << Mp;
    }
}

TEST(MutualInfo, SeededRunsRepeatAndConsecutiveCallsSeeNewNoise)
{
    const std::vector<cplx> q = unit_qam(16);
    const rows_list h = {{{0.9, 0.3}}};
    std::srand(77);
    const double first = estimate(h, column(q), 0.2, 40, 1, 1, 1, 4).value;
    const double next = estimate(h, column(q), 0.2, 40, 1, 1, 1, 4).value;
    std::srand(77);
    EXPECT_TRUE(same_bits(first, estimate(h, column(q), 0.2, 40, 1, 1, 1, 4).value));
    EXPECT_NE(bits_of(first), bits_of(next));
}

namespace {

// Gauss-Hermite nodes and weights for the weight exp(-x^2), by Newton's
// method on the orthonormal Hermite recurrence.
void gauss_hermite(int n, std::vector<double>& x, std::vector<double>& w)
{
    const double pi_m4 = std::pow(M_PI, -0.25);
    x.assign(n, 0.0);
    w.assign(n, 0.0);
    double z = 0.0;
    for (int i = 0; i < (n + 1) / 2; ++i) {
        if (i == 0)
            z = std::sqrt(2.0 * n + 1) - 1.85575 * std::pow(2.0 * n + 1, -0.16667);
        else if (i == 1)
            z -= 1.14 * std::pow(n, 0.426) / z;
        else if (i == 2)
            z = 1.86 * z - 0.86 * x[0];
        else if (i == 3)
            z = 1.91 * z - 0.91 * x[1];
        else
            z = 2.0 * z - x[i - 2];
        double pp = 0.0;
        for (int iter = 0; iter < 100; ++iter) {
            double p1 = pi_m4, p2 = 0.0;
            for (int j = 0; j < n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = z * std::sqrt(2.0 / (j + 1)) * p2 - std::sqrt(double(j) / (j + 1)) * p3;
            }
            pp = std::sqrt(2.0 * n) * p2;
            const double z1 = z;
            z = z1 - p1 / pp;
            if (std::fabs(z - z1) <= 1e-15)
                break;
        }
        x[i] = z;
        x[n - 1 - i] = -z;
        w[i] = w[n - 1 - i] = 2.0 / (pp * pp);
    }
}

struct reference {
    double mi;            // bits per channel use
    double sample_sd;     // standard deviation of one draw's estimate, in bits
};

// SISO mutual information with unit-power complex noise, by quadrature over
// the noise n = a + ib, a, b ~ N(0, 1/2). One draw of the estimator gives
// R - v(n)/ln 2 with v(n) = |n|^2 + (1/L) sum_i ln sum_j exp(-|s_i - s_j + n|^2);
// the quadrature gives E v and E v^2, hence the mean and spread of a draw.
reference siso_reference(const std::vector<cplx>& points, double noise_power)
{
    const int L = static_cast<int>(points.size());
    std::vector<cplx> s;
    for (cplx p : points)
        s.push_back(p / std::sqrt(noise_power));
    std::vector<double> x, w;
    gauss_hermite(90, x, w);
    double ev = 0.0, ev2 = 0.0;
    for (std::size_t p = 0; p < x.size(); ++p)
        for (std::size_t q = 0; q < x.size(); ++q) {
            const cplx n(x[p], x[q]);
            double v = 0.0;
            for (int i = 0; i < L; ++i) {
                // ln sum_j exp(-|s_i - s_j + n|^2) + |n|^2, shifted by its largest term.
                std::vector<double> e(L);
                double top = -pinf;
                for (int j = 0; j < L; ++j) {
                    e[j] = std::norm(n) - std::norm(s[i] - s[j] + n);
                    top = std::max(top, e[j]);
                }
                double sum = 0.0;
                for (int j = 0; j < L; ++j)
                    sum += std::exp(e[j] - top);
                v += top + std::log(sum);
            }
            v /= L;
            const double weight = w[p] * w[q] / M_PI;
            ev += weight * v;
            ev2 += weight * v * v;
        }
    return {std::log2(static_cast<double>(L)) - ev / std::log(2.0),
            std::sqrt(std::max(0.0, ev2 - ev * ev)) / std::log(2.0)};
}

} // namespace

TEST(MutualInfo, AgreesWithQuadratureWithinFourStandardErrors)
{
    const int sim_num = 20000;
    const struct { int order, bits; double snr_db; } cases[] = {
        {4, 2, -5.0}, {4, 2, 3.0}, {4, 2, 10.0}, {16, 4, -5.0}, {16, 4, 5.0}, {16, 4, 12.0},
    };
    std::srand(31337);
    for (const auto& c : cases) {
        const std::vector<cplx> q = unit_qam(c.order);
        const double noise_power = std::pow(10.0, -c.snr_db / 10.0);
        const reference ref = siso_reference(q, noise_power);
        const double se = ref.sample_sd / std::sqrt(double(sim_num));
        const double got = estimate({{{1, 0}}}, column(q), noise_power, sim_num, 1, 1, 1, c.bits).value;
        complex_rows H, X;
        fill_rows(H, {{{1, 0}}});
        fill_rows(X, column(q));
        const double bound = lower_bound_plain(H.get(), X.get(), noise_power, {1, 1, 1, c.bits});
        std::printf("%2d-QAM %5.1f dB: estimate %.6f, se %.2e, quadrature %.6f, bound %.6f\n",
                    c.order, c.snr_db, got, se, ref.mi, bound);
        EXPECT_NEAR(got, ref.mi, 4.0 * se) << c.order << "-QAM at " << c.snr_db << " dB";
        EXPECT_LT(bound, got);
    }
}

TEST(MutualInfo, TendsToRAtHighAndToZeroAtLowSnr)
{
    const std::vector<cplx> q = unit_qam(16);
    std::srand(8);
    EXPECT_NEAR(estimate({{{1, 0}}}, column(q), std::pow(10.0, -4.0), 2000, 1, 1, 1, 4).value, 4.0, 1e-6);
    EXPECT_NEAR(estimate({{{1, 0}}}, column(q), std::pow(10.0, 3.0), 2000, 1, 1, 1, 4).value, 0.0, 5e-3);
}

namespace {

// The largest-size call under an 8 GiB address-space limit; exits 0 where
// its first creation is refused as the noise vector's.
[[noreturn, maybe_unused]] void largest_receive_dimensions_call()
{
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(8) << 30;
    setrlimit(RLIMIT_AS, &limit);
    complex_rows H, X;
    H.create(1, 1);
    X.create(2, 1);
    try {
        mutual_info_fast(H.get(), X.get(), 1.0, 8, {1, (1 << 29) + 1, 1, 1});
    } catch (const call_error& e) {
        std::_Exit(std::string(e.what()) == "not enough memory for the noise vector" ? 0 : 2);
    }
    std::_Exit(1);
}

} // namespace

TEST(MutualInfo, SizesAtTheLargestReceiveDimensionsDoNotWrap)
{
    // M' = 2^29 + 1 (a (2^29 + 1) x 1 chnl_eq, which the gateway accepts)
    // and 8 draws at once: 2^32 + 8 noise samples, which a 32-bit product
    // would wrap to 8. The first creation must be refused as such, before
    // anything reads the channel (so one row of it is enough here).
#if defined(__SANITIZE_ADDRESS__) || defined(SORVANE_SANITIZE)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
    EXPECT_EXIT(largest_receive_dimensions_call(), ::testing::ExitedWithCode(0), "");
#endif
}
