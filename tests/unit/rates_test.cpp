// The rates with priors: the Gauss-Hermite rule against its tables, the
// plain kernel against the uniform kernels and against a one-dimensional
// integral, and the product rule's node order.
#include "kernels/bit_metric/gmi_plain.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "kernels/rates/rates_plain.h"
#include "noise/gauss_hermite.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Abramowitz and Stegun, Table 25.10: the positive nodes and their weights.
struct tabulated_rule {
    int Q;
    std::vector<double> x;
    std::vector<double> w;
};
const tabulated_rule tabulated_rules[] = {
    {2, {0.7071067811865475}, {0.8862269254527580}},
    {3, {0.0, 1.224744871391589}, {1.181635900603677, 0.2954089751509193}},
    {5, {0.0, 0.9585724646138185, 2.020182870456086}, {0.9453087204829419, 0.3936193231522412, 0.01995324205904591}},
    {10,
     {0.3429013272237046, 1.036610829789514, 1.756683649299882, 2.532731674232790, 3.436159118837738},
     {0.6108626337353258, 0.2401386110823147, 0.03387439445548106, 0.001343645746781233, 7.640432855232621e-06}},
};

TEST(GaussHermite, NodesAndWeightsMatchTheTables)
{
    for (const tabulated_rule& r : tabulated_rules) {
        std::vector<double> x(r.Q), w(r.Q);
        gauss_hermite(r.Q, x.data(), w.data());
        const int first = r.Q / 2;
        for (std::size_t q = 0; q < r.x.size(); ++q) {
            EXPECT_NEAR(x[first + q], r.x[q], 4e-15 * (1 + r.x[q])) << "Q " << r.Q << " node " << q;
            EXPECT_NEAR(w[first + q], r.w[q], 1e-14 * r.w[q]) << "Q " << r.Q << " weight " << q;
            EXPECT_EQ(bits_of(x[r.Q - 1 - first - q]), bits_of(r.x[q] == 0.0 ? 0.0 : -x[first + q]));
            EXPECT_EQ(bits_of(w[r.Q - 1 - first - q]), bits_of(w[first + q]));
        }
    }
}

// The rule integrates x^(2k) exp(-x^2), (2k-1)!! sqrt(pi) / 2^k, for 2k < 2Q,
// at every Q the calls may ask for.
TEST(GaussHermite, EveryRuleIsExactOnPolynomials)
{
    const double sqrt_pi = std::sqrt(M_PI);
    for (int Q = 1; Q <= quadrature_points_max; ++Q) {
        std::vector<double> x(Q), w(Q);
        gauss_hermite(Q, x.data(), w.data());
        for (int k = 0; 2 * k < 2 * Q && k <= 4; ++k) {
            double moment = 0.0;
            for (int q = 0; q < Q; ++q)
                moment += w[q] * std::pow(x[q], 2 * k);
            double exact = sqrt_pi;
            for (int f = 1; f <= k; ++f)
                exact *= (2 * f - 1) / 2.0;
            EXPECT_NEAR(moment, exact, 1e-14 * exact) << "Q " << Q << " moment " << 2 * k;
        }
    }
}

struct link {
    rows_list h;
    rows_list x;
    double noise_power;
    kernel_dims k;
};

rates_result run_rates(const link& c, const rates_input& in, std::vector<double>& per_bit)
{
    complex_rows H, X;
    fill_rows(H, c.h);
    fill_rows(X, c.x);
    const used_dimensions dim = derive_used_dimensions(c.k);
    per_bit.assign(dim.m, -7.0);
    rates_result out{};
    out.per_bit = per_bit.data();
    rates_plain(H.get(), X.get(), c.noise_power, c.k, in, out);
    return out;
}

// 2 x 2 QPSK (L = 16) and SISO 16-QAM at two noise powers.
std::vector<link> uniform_links()
{
    rows_list qam16;
    for (int a = -3; a <= 3; a += 2)
        for (int b = -3; b <= 3; b += 2)
            qam16.push_back({cplx(a, b)});
    return {{{{cplx(1.0, 0.2), cplx(0.3, -0.4)}, {cplx(-0.5, 0.1), cplx(0.9, 0.6)}}, qpsk_pairs(), 0.7, {2, 2, 1, 2}},
            {{{cplx(0.8, -0.3)}}, qam16, 2.0, {1, 1, 1, 4}},
            {{{cplx(0.8, -0.3)}}, qam16, 0.05, {1, 1, 1, 4}}};
}

// With p uniform the rates are sorvane's, sorvane_gmi's and sorvane_floor's
// on the same draws, to rounding.
TEST(RatesPlain, UniformPriorsGiveTheUniformKernels)
{
    for (const link& c : uniform_links()) {
        const used_dimensions dim = derive_used_dimensions(c.k);
        std::vector<double> p(dim.L, 1.0 / dim.L);
        std::vector<int> labels(dim.L);
        for (int i = 0; i < dim.L; ++i)
            labels[i] = i ^ (i >> 1);
        rates_input in{p.data(), labels.data(), {300, 0, 0}, {}};
        std::vector<double> per_bit;
        std::srand(5);
        const rates_result r = run_rates(c, in, per_bit);

        // Each kernel normalises its own copy of the channel in place.
        complex_rows H, X;
        fill_rows(X, c.x);
        fill_rows(H, c.h);
        std::srand(5);
        const double mi = mutual_info_plain(H.get(), X.get(), c.noise_power, 300, c.k);
        std::vector<double> bits(dim.m);
        fill_rows(H, c.h);
        std::srand(5);
        const double gmi = gmi_plain(H.get(), X.get(), c.noise_power, 300, c.k, labels.data(), bits.data());
        fill_rows(H, c.h);
        const double bound = lower_bound_plain(H.get(), X.get(), c.noise_power, c.k);
        EXPECT_NEAR(r.mi, mi, 1e-12 * std::fabs(mi));
        EXPECT_NEAR(r.gmi, gmi, 1e-12 * std::fabs(gmi));
        EXPECT_NEAR(r.bound, bound, 1e-12 * std::fabs(bound));
        for (int k = 0; k < dim.m; ++k)
            EXPECT_NEAR(per_bit[k], bits[k], 1e-12);
        EXPECT_NEAR(r.entropy, dim.m / static_cast<double>(c.k.T), 1e-14);
    }
}

// BPSK at +-a on a scalar channel: I = 1 - E log2(1 + exp(-4a(a + x))),
// x ~ N(0, 1/2), by the composite Simpson rule on [-14, 14] with 2^16 steps.
double bpsk_mi(double a)
{
    const int n = 1 << 16;
    const double lo = -14.0, h = 28.0 / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double x = lo + i * h;
        const double z = -4.0 * a * (a + x);
        const double f = (z > 0 ? z + std::log1p(std::exp(-z)) : std::log1p(std::exp(z))) / std::log(2.0) *
                         std::exp(-x * x) / std::sqrt(M_PI);
        sum += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    return 1.0 - sum * h / 3.0;
}

// The rule converges slowly where the integrand bends sharply (high SNR):
// each row gives Q and the error it reaches.
TEST(RatesPlain, QuadratureOfBpskMatchesTheIntegral)
{
    const struct {
        double noise_power;
        int Q;
        double tolerance;
    } cases[] = {{4.0, 60, 1e-13}, {1.0, 150, 1e-13}, {0.25, 150, 1e-9}};
    for (const auto& row : cases) {
        const link c = {{{cplx(1.0, 0.0)}}, {{cplx(1.0, 0.0)}, {cplx(-1.0, 0.0)}}, row.noise_power, {1, 1, 1, 1}};
        const double p[] = {0.5, 0.5};
        const int labels[] = {0, 1};
        rates_input in{p, labels, {0, row.Q, 0}, {}};
        std::vector<double> per_bit;
        const rates_result r = run_rates(c, in, per_bit);
        const double exact = bpsk_mi(1.0 / std::sqrt(row.noise_power));
        EXPECT_NEAR(r.mi, exact, row.tolerance) << "noise power " << row.noise_power;
        EXPECT_NEAR(r.gmi, exact, row.tolerance);
        EXPECT_LT(r.bound, r.mi);
    }
}

} // namespace
