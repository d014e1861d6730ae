/*
 * Checks lower_bound_plain, a bound in bits computed without random draws, against closed-form
 * values, its limit at infinite noise and a separate long double evaluation. Each test writes H
 * and X as row lists and passes them through one helper that builds the kernel's inputs. The table
 * demands identical bits, while the other two tests allow 1e-14 because their expected values are
 * rounded differently.
 */
#include "kernels/lower_bound/lower_bound_plain.h"
#include "tests/support/support.h"

#include <cmath>
#include <limits>

namespace {

// Equals 1/ln 2 - 1, the amount the bound loses per receive antenna and use.
const double kappa = 0.4426950408889634;

struct bound_case {
    const char* name;
    rows_list H;
    rows_list X;
    double noise_power;
    int Ns, Nr, T, bits;
    double expected;   // compared bit for bit; NaN means "is NaN"
};

// The matrices are locals, so the pointers from get() are good only until this returns.
double bound(const rows_list& h, const rows_list& x, double noise_power, int Ns, int Nr, int T, int bits)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    return lower_bound_plain(H.get(), X.get(), noise_power, {Ns, Nr, T, bits});
}

} // namespace

TEST(LowerBound, Table)
{
    const rows_list one = {{{1, 0}}};
    const rows_list pm1 = {{{1, 0}}, {{-1, 0}}};
    const rows_list identity2 = {{{1, 0}, {0, 0}}, {{0, 0}, {1, 0}}};
    // Where M' = Nr T = 0, all 4 rows are empty and each row sum is 4, so the bound is 1 - 0 - (4
    // ln 4) / (4 * 2 * ln 2) = 0.
    const bound_case cases[] = {
        {"L=1, Nr=1 gives -kappa", one, {{{0.3, 0.2}}}, 1.0, 1, 1, 1, 0, -0.4426950408889634},
        {"L=1, Nr=2 gives -2 kappa", {{{1, 0}}, {{2, 1}}}, {{{0.3, 0.2}}}, 1.0, 1, 2, 1, 0,
         -0.8853900817779268},
        {"separated: Ns bits - Nr kappa", identity2, qpsk_pairs(), 1e-6, 2, 2, 1, 2, 3.1146099182220732},
        {"M'=0 gives exactly 0", {{{1, 0}, {1, 0}}}, {{{1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}},
         {{-1, 0}, {-1, 0}}}, 1.0, 1, 0, 2, 1, 0.0},
        {"h=1 with +-1, noise 1", one, pm1, 1.0, 1, 1, 1, 1, antipodal_bound(1.0)},
        {"h=1 with +-1, noise 0.25", one, pm1, 0.25, 1, 1, 1, 1, antipodal_bound(0.25)},
        {"unused parts of H and X are ignored", {{{1, 0}, {qnan, qnan}}, {{qnan, pinf}, {qnan, qnan}}},
         {{{1, 0}, {qnan, 0}}, {{-1, 0}, {pinf, qnan}}, {{qnan, qnan}, {qnan, qnan}}}, 1.0, 1, 1, 1, 1, antipodal_bound(1.0)},
        {"noise_power 0", one, pm1, 0.0, 1, 1, 1, 1, qnan},
        {"noise_power negative", one, pm1, -1.0, 1, 1, 1, 1, qnan},
        {"noise_power NaN", one, pm1, qnan, 1, 1, 1, 1, qnan},
        {"infinite channel entry", {{{pinf, 0}}}, pm1, 1.0, 1, 1, 1, 1, qnan},
        {"NaN candidate entry", one, {{{1, 0}}, {{qnan, 0}}}, 1.0, 1, 1, 1, 1, qnan},
        {"L=0 gives 0/0", one, pm1, 1.0, 1, 1, 1, -1, qnan},
    };
    for (const bound_case& c : cases) {
        const double got = bound(c.H, c.X, c.noise_power, c.Ns, c.Nr, c.T, c.bits);
        // A NaN has many bit patterns, so those cases test only for NaN.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.name << ": " << hex_of(got);
        else
            EXPECT_TRUE(same_bits(c.expected, got)) << c.name;
    }
    // The worked values, to the digits they are given with.
    EXPECT_NEAR(antipodal_bound(1.0), 0.3741865470294, 5e-14);
    // At noise 0.25 the scaled points are +-2, with squared distance 16: each row sum is 1 +
    // exp(-8), giving 1 - kappa - log2(1 + exp(-8)).
    EXPECT_NEAR(antipodal_bound(0.25), 0.5568210700002, 5e-14);
}

TEST(LowerBound, EqualRowsGiveMinusNrKappaUpToRounding)
{
    // noise_power = +pinf zeroes the block, so every row of S is equal.
    const rows_list h = {{{0.5, 1}, {2, 0}}, {{1, -1}, {0, 3}}};
    // All 16 exponentials are 1, so log2 16 = 4 cancels Ns bits = 4 and leaves -2 kappa.
    const double got = bound(h, qpsk_pairs(), pinf, 2, 2, 1, 2);
    EXPECT_NEAR(got, -2.0 * kappa, 1e-14);
}

TEST(LowerBound, GeneralChannelAgreesWithAnIndependentEvaluation)
{
    // A 2 x 2 channel with no symmetry and the 16 QPSK pairs, against the
    // closed form evaluated directly in long double from H and X.
    const rows_list h = {{{0.3, -1.1}, {0.8, 0.2}}, {{-0.4, 0.5}, {1.2, -0.9}}};
    const rows_list x = qpsk_pairs();
    const double noise_power = 0.37;
    using lcplx = std::complex<long double>;
    // The entries start at zero, which the += below relies on.
    std::vector<std::vector<lcplx>> s(x.size(), std::vector<lcplx>(2));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                s[i][j] += lcplx(h[j][k]) * lcplx(x[i][k]) / std::sqrt((long double)noise_power);
    long double total = 0;
    for (const auto& si : s) {
        // The term with sj = si adds exp(0) = 1, so the logarithm is never of zero.
        long double inner = 0;
        for (const auto& sj : s)
            inner += std::exp(-0.5L * (std::norm(si[0] - sj[0]) + std::norm(si[1] - sj[1])));
        total += std::log(inner);
    }
    const long double ln2 = std::log(2.0L);
    // Ns bits - Nr kappa - total / (L T ln 2), with L = 16 and T = 1.
    const long double expected = 2 * 2 - 2 * (1 / ln2 - 1) - total / (16 * 1 * ln2);
    EXPECT_NEAR(bound(h, x, noise_power, 2, 2, 1, 2), static_cast<double>(expected), 1e-14);
}
