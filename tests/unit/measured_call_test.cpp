// The measured rates' call: the auxiliary channel given as the identity
// frame passes the samples to the kernel unchanged, and the search for s
// finds the maximum of mi(s), also where mi is flat at its largest value.
#include "core/received_table.h"
#include "kernels/measured/measured.h"
#include "kernels/measured/measured_call.h"
#include "tests/support/fixtures.h"
#include "tests/support/problems.h"
#include "tests/support/support.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// 2 x 2 QPSK pairs, H of seed 61, samples y = H x_c + sigma n with c
// cycling over the 16 candidates.
struct call_fixture {
    problem p = make_problem({2, 2, 16, unit_qam(4), true}, 61);
    complex_rows X;
    std::vector<cplx> H, y;
    std::vector<int> sent;
    std::vector<double> probs = std::vector<double>(16, 1.0 / 16);
    std::vector<int> labels;
    call_fixture(int n, double sigma)
    {
        fill_rows(X, p.X);
        for (const auto& row : p.H)
            H.insert(H.end(), row.begin(), row.end());
        for (int i = 0; i < 16; ++i)
            labels.push_back(i);
        std::mt19937_64 gen(62);
        std::normal_distribution<double> normal(0.0, std::sqrt(0.5));
        for (int k = 0; k < n; ++k) {
            const int c = k % 16;
            sent.push_back(c);
            for (int r = 0; r < 2; ++r) {
                const cplx v = p.H[r][0] * p.X[c][0] + p.H[r][1] * p.X[c][1];
                y.push_back(v + sigma * cplx(normal(gen), normal(gen)));
            }
        }
    }
    measured_problem problem_of(const cplx* Sigma, double s, bool optimise) const
    {
        return {y.data(), sent.data(), static_cast<int>(sent.size()), X.get(), {2, 2, 1, 2}, probs.data(),
                labels.data(), H.data(), Sigma != nullptr ? noise_model::given : noise_model::full, Sigma, s,
                optimise, 0, {true, true, false}};
    }
};

struct call_outcome {
    measured_outcome out;
    std::vector<double> per_bit = std::vector<double>(4);
    std::vector<cplx> H = std::vector<cplx>(4), Sigma = std::vector<cplx>(4);
};

void run(const measured_problem& p, call_outcome& o)
{
    o.out.rates.per_bit = o.per_bit.data();
    o.out.channel = o.H.data();
    o.out.noise = o.Sigma.data();
    measured_rates(p, o.out);
}

const cplx identity[4] = {1.0, 0.0, 0.0, 1.0};

} // namespace

// With H given, Sigma = I and s = 1, C = I whitens exactly and sqrt(1/1) =
// 1 divides exactly: the rates are the plain kernel's on the table H x_j
// and the samples as they are, bit for bit, and H and Sigma come back.
TEST(MeasuredCall, TheIdentityFrameGivesThePlainKernelsBits)
{
    const call_fixture f(300, 0.7);
    call_outcome o;
    run(f.problem_of(identity, 1.0, false), o);
    complex_rows H;
    fill_rows(H, f.p.H);
    complex_rows S(build_received_table(H.get(), f.X.get(), 1.0, 16, 2, 2), 16);
    std::vector<double> per_bit(4);
    rates_result r;
    r.per_bit = per_bit.data();
    measured_plain(S.get(), 16, 2, 4, 1, {f.y.data(), f.sent.data(), 300, f.probs.data(), f.labels.data(), 0,
                                          {true, true, false}}, r);
    EXPECT_TRUE(same_bits(r.mi, o.out.rates.mi));
    EXPECT_TRUE(same_bits(r.gmi, o.out.rates.gmi));
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(same_bits(per_bit[b], o.per_bit[b])) << b;
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(f.H[e], o.H[e]);
        EXPECT_EQ(identity[e], o.Sigma[e]);
    }
    EXPECT_EQ(o.out.s, 1.0);
}

// Noise of variance 0.49 against a receiver that assumes 4 I: the metric
// q^s with s near 4 / 0.49 is the matched one. The search's s is a maximum
// of mi: no better at s (1 +- 1e-3), and better than s = 1.
TEST(MeasuredCall, TheSearchFindsTheBestScaling)
{
    const call_fixture f(2000, 0.7);
    const cplx Sigma[4] = {4.0, 0.0, 0.0, 4.0};
    call_outcome best;
    run(f.problem_of(Sigma, 1.0, true), best);
    const double s = best.out.s;
    EXPECT_GT(s, 0.8 * 4 / 0.49);
    EXPECT_LT(s, 1.2 * 4 / 0.49);
    for (double t : {s * (1 - 1e-3), s * (1 + 1e-3), 1.0}) {
        call_outcome at;
        run(f.problem_of(Sigma, t, false), at);
        EXPECT_LE(at.out.rates.mi, best.out.rates.mi) << t;
    }
}

// Noiseless samples of 16 candidates with Sigma = I: mi grows towards
// log2 16 = 4 as s grows and reaches it to rounding once every other
// candidate's term is far below its sum's last place; the search ends on
// that plateau (at s of about 38 here) with mi = 4, never past its limit.
TEST(MeasuredCall, NoiselessSamplesEndOnThePlateau)
{
    const call_fixture f(32, 0.0);
    call_outcome o;
    run(f.problem_of(identity, 1.0, true), o);
    EXPECT_GT(o.out.s, 1.0);
    EXPECT_LE(o.out.s, std::ldexp(1.0, 40) * (1 + 1e-12));
    EXPECT_NEAR(o.out.rates.mi, 4.0, 1e-12);
}
