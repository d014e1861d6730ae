// The Gaussian auxiliary channel: the least-squares channel, the residuals'
// covariance under each model, the Cholesky factor and the whitening, bit
// for bit on inputs where every operation is exact (small integers and
// powers of two, worked out by hand), their refusals, and a case of
// rounded values against the same quantities formed in long double by
// other algorithms (Gauss-Jordan elimination, the product C C^H).
#include "kernels/measured/auxiliary_channel.h"
#include "tests/support/fp_environments.h"
#include "tests/support/support.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using cmat = std::vector<cplx>;
using lcplx = std::complex<long double>;

void expect_same(const cmat& expected, const cmat& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        EXPECT_TRUE(same_bits(expected[e].real(), actual[e].real())) << what << ", entry " << e << ", real part";
        EXPECT_TRUE(same_bits(expected[e].imag(), actual[e].imag())) << what << ", entry " << e << ", imaginary part";
    }
}

// Samples of a noiseless or hand-perturbed channel: y_k = H x_k + r_k, H
// (Mp x Np, row-major) and the residuals r (n x Mp, sample-major; empty for
// none) small integers or halves, so that y is exact.
struct samples {
    int Mp;
    std::vector<int> sent;
    cmat y;
    sample_set set() const { return {y.data(), sent.data(), static_cast<int>(sent.size()), Mp}; }
};

samples channel_samples(const rows_list& X, const cmat& H, int Mp, const std::vector<int>& sent, const cmat& r = {})
{
    const int Np = static_cast<int>(X[0].size());
    samples s{Mp, sent, cmat(sent.size() * Mp)};
    for (std::size_t k = 0; k < sent.size(); ++k)
        for (int i = 0; i < Mp; ++i) {
            cplx v = r.empty() ? cplx(0, 0) : r[k * Mp + i];
            for (int c = 0; c < Np; ++c)
                v += H[i * Np + c] * X[sent[k]][c];
            s.y[k * Mp + i] = v;
        }
    return s;
}

std::vector<int> repeated(int L, int times)
{
    std::vector<int> sent;
    for (int t = 0; t < times; ++t)
        for (int j = 0; j < L; ++j)
            sent.push_back(j);
    return sent;
}

cmat run_estimate_channel(const samples& s, const rows_list& X)
{
    complex_rows Xr;
    fill_rows(Xr, X);
    const int Np = static_cast<int>(X[0].size());
    cmat H(s.Mp * Np, cplx(-7, -7));
    estimate_channel(s.set(), Xr.get(), Np, H.data());
    return H;
}

cmat run_estimate_noise(const samples& s, const rows_list& X, const cmat& H, noise_model model)
{
    complex_rows Xr;
    fill_rows(Xr, X);
    cmat Sigma(s.Mp * s.Mp, cplx(-7, -7));
    estimate_noise(s.set(), Xr.get(), static_cast<int>(X[0].size()), H.data(), model, Sigma.data());
    return Sigma;
}

// Candidates whose Gram matrix sum_k x_k x_k^H is R R^H: the columns of the
// lower triangular R = [2 0 0; 1+i 4 0; -3 2-i 1], whose Cholesky factor is
// R itself, every step exact.
const rows_list triangular_columns = {{{2, 0}, {1, 1}, {-3, 0}}, {{0, 0}, {4, 0}, {2, -1}}, {{0, 0}, {0, 0}, {1, 0}}};

// Least squares recovers H exactly where G's factor and H G are exact:
// G = 64 I (the 16 QPSK pairs twice), G = R R^H above, and a scalar channel
// with hand-made noise, B = 3 + 1 + 1 + (-1 - 2i) = 4 - 2i over G = 4.
TEST(AuxiliaryChannel, EstimateChannelTable)
{
    struct row {
        const char* name;
        rows_list X;
        int Mp;
        std::vector<int> sent;
        cmat H;
        cmat residuals;
        cmat expected;
    };
    const cmat H32 = {{1, 0}, {-2, 1}, {0, 3}, {0.5, 0}, {-1, 0}, {2, 0}};
    const cmat H23 = {{1, 0}, {0, 1}, {-1, 0}, {2, 0}, {0, 0}, {1, -1}};
    const row rows[] = {
        {"QPSK pairs, G = 64 I", qpsk_pairs(), 3, repeated(16, 2), H32, {}, H32},
        {"triangular columns, G = R R^H", triangular_columns, 2, {0, 1, 2}, H23, {}, H23},
        {"scalar channel, noisy", {{{1, 0}}, {{-1, 0}}}, 1, {0, 0, 1, 1}, {{0, 0}}, {{3, 0}, {1, 0}, {-1, 0}, {1, 2}},
         {{1, -0.5}}},
    };
    for (const row& c : rows) {
        const samples s = channel_samples(c.X, c.H, c.Mp, c.sent, c.residuals);
        expect_same(c.expected, run_estimate_channel(s, c.X), c.name);
    }
}

TEST(AuxiliaryChannel, EstimateChannelRefusesCandidatesThatDoNotSpan)
{
    struct row {
        const char* name;
        rows_list X;
        std::vector<int> sent;
        const char* text;
    };
    const char* two = "the sent candidates must span the N' = 2 transmit dimensions to estimate the channel";
    const row rows[] = {
        {"collinear sent candidates", {{{1, 0}, {1, 0}}, {{-1, 0}, {-1, 0}}, {{1, 0}, {-1, 0}}}, {0, 1, 0, 1}, two},
        {"one sample", {{{1, 0}, {1, 0}}}, {0}, two},
        {"a zero candidate", {{{0, 0}}}, {0, 0}, "the sent candidates must span the N' = 1 transmit dimensions to "
                                                  "estimate the channel"},
        {"no sample", {{{1, 0}}}, {}, "the sent candidates must span the N' = 1 transmit dimensions to estimate "
                                      "the channel"},
    };
    for (const row& c : rows) {
        const samples s = channel_samples(c.X, cmat(c.X[0].size(), cplx(1, 0)), 1, c.sent);
        try {
            run_estimate_channel(s, c.X);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const refusal& e) {
            EXPECT_EQ(std::string(c.text), e.what()) << c.name;
        }
    }
}

// One fixture under the three models: x_k = 1, 1, -1, -1 through H = [2-i; 3]
// with residuals r0 = (1, -1, 1, -1) and r1 = (2i, 2, 2i, 2), both orthogonal
// to x, so that H is recovered exactly and Sigma's sums are exact:
// sum |r0|^2 = 4, sum |r1|^2 = 16, sum r1 conj(r0) = 4i - 4, over n = 4.
// The same bits under every rounding mode: each operation is exact, and the
// zeros that a directed mode could make -0 (|r|^2's imaginary parts) are
// set to +0, as are the entries off the diagonal of the diagonal models.
// Only H_1's imaginary part, the sum +0 + 2 + (0 - 0) + (-2) + (-0 - -0)
// over 4, is -0 when rounding down (x - x is -0 then).
void expect_noise_models(bool downward)
{
    const rows_list X = {{{1, 0}}, {{-1, 0}}};
    const cmat H = {{2, -1}, {3, 0}};
    const cmat r = {{1, 0}, {0, 2}, {-1, 0}, {2, 0}, {1, 0}, {0, 2}, {-1, 0}, {2, 0}};
    const samples s = channel_samples(X, H, 2, {0, 0, 1, 1}, r);
    expect_same({{2, -1}, {3, downward ? -0.0 : 0.0}}, run_estimate_channel(s, X), "the channel");
    struct row {
        noise_model model;
        const char* name;
        cmat expected;
    };
    const row rows[] = {
        {noise_model::full, "full", {{1, 0}, {-1, -1}, {-1, 1}, {4, 0}}},
        {noise_model::diagonal, "diagonal", {{1, 0}, {0, 0}, {0, 0}, {4, 0}}},
        {noise_model::scalar, "scalar", {{2.5, 0}, {0, 0}, {0, 0}, {2.5, 0}}},
    };
    for (const row& c : rows)
        expect_same(c.expected, run_estimate_noise(s, X, H, c.model), c.name);
}

TEST(AuxiliaryChannel, EstimateNoiseModelsOnOneFixture)
{
    expect_noise_models(false);
    for (const fp_environment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        fp_environment_scope scope(env);
        expect_noise_models(env.rounding == FE_DOWNWARD || (env.mxcsr_set & 0x6000u) == 0x2000u);
    }
}

// n = 9 samples y = 3 + r of x = 1, r = (2, -2, 1, -1, i, -i, i, -i, 0):
// H = 27 / 3 / 3 = 3 and Sigma = 14 / 9, the division itself (14 * (1 / 9)
// is one ulp lower).
TEST(AuxiliaryChannel, EstimateNoiseDividesTheSumsByN)
{
    const rows_list X = {{{1, 0}}};
    const cmat r = {{2, 0}, {-2, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 1}, {0, -1}, {0, 0}};
    const samples s = channel_samples(X, {{3, 0}}, 1, repeated(1, 9), r);
    const cmat H = run_estimate_channel(s, X);
    expect_same({{3, 0}}, H, "the channel");
    ASSERT_NE(14.0 / 9.0, 14.0 * (1.0 / 9.0));
    for (noise_model m : {noise_model::full, noise_model::diagonal, noise_model::scalar})
        expect_same({{14.0 / 9.0, 0}}, run_estimate_noise(s, X, H, m), "one dimension");
}

TEST(AuxiliaryChannel, FewestSamples)
{
    struct row {
        noise_model model;
        int Mp, Np, expected;
    };
    const row rows[] = {
        {noise_model::full, 3, 2, 5}, {noise_model::diagonal, 3, 2, 3}, {noise_model::scalar, 3, 2, 3},
        {noise_model::full, 1, 1, 2}, {noise_model::given, 3, 2, 2},
    };
    for (const row& c : rows)
        EXPECT_EQ(c.expected, fewest_samples(c.model, c.Mp, c.Np)) << c.Mp << " x " << c.Np;
}

// Sigma = R R^H for R of triangular_columns, worked out by hand:
// [4, 2-2i, -6; 2+2i, 18, 5+i; -6, 5-i, 15]. Its upper triangle is NaN in
// the first row: only the lower triangle is read.
TEST(AuxiliaryChannel, NoiseFactorTable)
{
    struct row {
        const char* name;
        int Mp;
        cmat Sigma;
        cmat expected;
    };
    const cmat R = {{2, 0}, {0, 0}, {0, 0}, {1, 1}, {4, 0}, {0, 0}, {-3, 0}, {2, -1}, {1, 0}};
    const cplx nan2(qnan, qnan);
    const row rows[] = {
        {"3 x 3 integer factor", 3, {{4, 0}, {2, -2}, {-6, 0}, {2, 2}, {18, 0}, {5, 1}, {-6, 0}, {5, -1}, {15, 0}}, R},
        {"upper triangle unread", 3, {{4, 0}, nan2, nan2, {2, 2}, {18, 0}, nan2, {-6, 0}, {5, -1}, {15, 0}}, R},
        {"1 x 1", 1, {{0.25, 0}}, {{0.5, 0}}},
        {"diagonal", 2, {{9, 0}, {0, 0}, {0, 0}, {0.0625, 0}}, {{3, 0}, {0, 0}, {0, 0}, {0.25, 0}}},
    };
    for (const row& c : rows) {
        cmat C(c.Sigma.size(), cplx(-7, -7));
        noise_factor(c.Sigma.data(), c.Mp, C.data());
        expect_same(c.expected, C, c.name);
    }
}

TEST(AuxiliaryChannel, NoiseFactorRefusals)
{
    struct row {
        const char* name;
        int Mp;
        cmat Sigma;
        const char* reason;
    };
    const row rows[] = {
        {"a diagonal entry not real", 2, {{1, 0}, {0, 0}, {0, 0}, {1, 1e-300}}, "its diagonal entry (2, 2) is not real"},
        {"indefinite", 2, {{1, 0}, {2, 0}, {2, 0}, {1, 0}}, "its leading 2 x 2 block is not positive definite"},
        {"singular", 2, {{1, 0}, {0, 1}, {0, -1}, {1, 0}}, "its leading 2 x 2 block is not positive definite"},
        {"zero", 1, {{0, 0}}, "its leading 1 x 1 block is not positive definite"},
        {"negative", 3, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {-1, 0}},
         "its leading 3 x 3 block is not positive definite"},
        {"NaN on the diagonal", 1, {{qnan, 0}}, "its leading 1 x 1 block is not finite"},
        {"infinite below the diagonal", 2, {{1, 0}, {0, 0}, {pinf, 0}, {1, 0}},
         "its leading 2 x 2 block is not finite"},
        {"infinite on the diagonal", 2, {{pinf, 0}, {0, 0}, {0, 0}, {1, 0}}, "its leading 1 x 1 block is not finite"},
    };
    for (const row& c : rows) {
        cmat C(c.Sigma.size());
        try {
            noise_factor(c.Sigma.data(), c.Mp, C.data());
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const refusal& e) {
            EXPECT_EQ("noise must be a Hermitian positive definite matrix: " + std::string(c.reason), e.what())
                << c.name;
        }
    }
}

// The largest |entry| is 2 (or 2 sqrt 2 for 2 + 2i): the bound 1e-12 of it
// against differences of about 1e-12 either side.
TEST(AuxiliaryChannel, IsHermitianTable)
{
    struct row {
        const char* name;
        int Mp;
        cmat Sigma;
        bool expected;
    };
    const row rows[] = {
        {"exactly Hermitian", 2, {{2, 0}, {1, -1}, {1, 1}, {1, 0}}, true},
        {"complex entries conjugated", 2, {{1, 0}, {2, 2}, {2, -2}, {1, 0}}, true},
        {"not conjugated", 2, {{1, 0}, {1, 1}, {1, 1}, {1, 0}}, false},
        {"within the bound", 2, {{2, 0}, {0.5, 0}, {0.5 + 1.5e-12, 0}, {1, 0}}, true},
        {"past the bound", 2, {{2, 0}, {0.5, 0}, {0.5 + 2.5e-12, 0}, {1, 0}}, false},
        {"a diagonal entry not real", 2, {{2, 1e-3}, {0, 0}, {0, 0}, {1, 0}}, false},
        {"NaN", 2, {{2, 0}, {qnan, 0}, {0, 0}, {1, 0}}, false},
        {"zero", 1, {{0, 0}}, true},
    };
    for (const row& c : rows)
        EXPECT_EQ(c.expected, is_hermitian(c.Sigma.data(), c.Mp)) << c.name;
}

// v = (1, -1+i, 2i) and u = R v = (2, -3+5i, -4+5i) by hand: whitening u
// by R gives v back; the channel [u, R (0.5, 0, -0.25)] =
// [u, (1, 0.5+0.5i, -1.75)] gives [v, (0.5, 0, -0.25)].
TEST(AuxiliaryChannel, WhitenUndoesTheFactor)
{
    const cmat R = {{2, 0}, {0, 0}, {0, 0}, {1, 1}, {4, 0}, {0, 0}, {-3, 0}, {2, -1}, {1, 0}};
    const cmat u = {{2, 0}, {-3, 5}, {-4, 5}};
    cmat w(3, cplx(-7, -7));
    whiten(R.data(), 3, u.data(), w.data());
    expect_same({{1, 0}, {-1, 1}, {0, 2}}, w, "whiten");

    const cmat H = {{2, 0}, {1, 0}, {-3, 5}, {0.5, 0.5}, {-4, 5}, {-1.75, 0}};
    complex_rows Hw;
    Hw.create(3, 2);
    whiten_channel(R.data(), 3, 2, H.data(), Hw.get());
    cmat got;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            got.push_back(Hw.get()[r][c]);
    expect_same({{1, 0}, {0.5, 0}, {-1, 1}, {0, 0}, {0, 2}, {-0.25, 0}}, got, "whiten_channel");
}

// Rounded values: Mp = 4, Np = 3, 240 samples of irregular candidates
// through an irregular channel plus irregular noise. H against Gauss-Jordan
// elimination of the normal equations in long double; Sigma against the
// long double covariance of the same residuals; C C^H against Sigma and
// C w against v in long double. Each within 8 eps of the largest entry:
// G's condition number is about 3.2, and the sums of 240 rounded terms
// with cancellation put H about 5.4 eps and Sigma 3.4 eps off here.
struct sequence {
    unsigned state = 12345u;
    double next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) % 2001u) / 1000.0 - 1.0;
    }
};

long double largest(const std::vector<lcplx>& v)
{
    long double m = 0;
    for (const lcplx& e : v)
        m = std::max(m, std::abs(e));
    return m;
}

TEST(AuxiliaryChannel, RoundedCaseAgainstLongDouble)
{
    const int Mp = 4, Np = 3, L = 8, n = 240;
    const long double tol = 8;
    sequence q;
    rows_list X(L, std::vector<cplx>(Np));
    for (auto& x : X)
        for (cplx& e : x) {
            const double a = q.next(), sign = q.next() > 0 ? 1.0 : -1.0;
            e = {a + sign, q.next()};
        }
    cmat Htrue(Mp * Np);
    for (cplx& e : Htrue)
        e = {q.next(), q.next()};
    std::vector<int> sent;
    cmat r;
    for (int k = 0; k < n; ++k) {
        sent.push_back(k % L);
        for (int i = 0; i < Mp; ++i)
            r.push_back({0.1 * q.next(), 0.1 * q.next()});
    }
    const samples s = channel_samples(X, Htrue, Mp, sent, r);
    const cmat H = run_estimate_channel(s, X);

    // [G | B^T] reduced by Gauss-Jordan with partial pivoting: H^T = G^-T B^T.
    std::vector<std::vector<lcplx>> A(Np, std::vector<lcplx>(Np + Mp));
    for (int k = 0; k < n; ++k)
        for (int a = 0; a < Np; ++a) {
            const lcplx xa(X[sent[k]][a]);
            for (int b = 0; b < Np; ++b)
                A[a][b] += std::conj(xa) * lcplx(X[sent[k]][b]);
            for (int i = 0; i < Mp; ++i)
                A[a][Np + i] += std::conj(xa) * lcplx(s.y[k * Mp + i]);
        }
    for (int c = 0; c < Np; ++c) {
        int p = c;
        for (int a = c + 1; a < Np; ++a)
            if (std::abs(A[a][c]) > std::abs(A[p][c]))
                p = a;
        std::swap(A[c], A[p]);
        const lcplx d = A[c][c];
        for (lcplx& e : A[c])
            e /= d;
        for (int a = 0; a < Np; ++a)
            if (a != c) {
                const lcplx f = A[a][c];
                for (int b = 0; b < Np + Mp; ++b)
                    A[a][b] -= f * A[c][b];
            }
    }
    std::vector<lcplx> dH, HL;
    for (int i = 0; i < Mp; ++i)
        for (int c = 0; c < Np; ++c) {
            HL.push_back(A[c][Np + i]);
            dH.push_back(lcplx(H[i * Np + c]) - A[c][Np + i]);
        }
    EXPECT_LE(largest(dH), tol * DBL_EPSILON * largest(HL));

    const cmat Sigma = run_estimate_noise(s, X, H, noise_model::full);
    std::vector<lcplx> SL(Mp * Mp), dS;
    for (int k = 0; k < n; ++k) {
        std::vector<lcplx> e(Mp);
        for (int i = 0; i < Mp; ++i) {
            e[i] = s.y[k * Mp + i];
            for (int c = 0; c < Np; ++c)
                e[i] -= lcplx(H[i * Np + c]) * lcplx(X[sent[k]][c]);
        }
        for (int i = 0; i < Mp; ++i)
            for (int j = 0; j < Mp; ++j)
                SL[i * Mp + j] += e[i] * std::conj(e[j]) / static_cast<long double>(n);
    }
    for (int e = 0; e < Mp * Mp; ++e)
        dS.push_back(lcplx(Sigma[e]) - SL[e]);
    EXPECT_LE(largest(dS), tol * DBL_EPSILON * largest(SL));

    cmat C(Mp * Mp);
    noise_factor(Sigma.data(), Mp, C.data());
    std::vector<lcplx> dC;
    for (int i = 0; i < Mp; ++i)
        for (int j = 0; j < Mp; ++j) {
            lcplx p = 0;
            for (int k = 0; k < Mp; ++k)
                p += lcplx(C[i * Mp + k]) * std::conj(lcplx(C[j * Mp + k]));
            dC.push_back(p - lcplx(Sigma[i * Mp + j]));
        }
    EXPECT_LE(largest(dC), tol * DBL_EPSILON * largest(SL));

    cmat w(Mp);
    whiten(C.data(), Mp, s.y.data(), w.data());
    std::vector<lcplx> dv, v;
    for (int i = 0; i < Mp; ++i) {
        lcplx p = 0;
        for (int k = 0; k <= i; ++k)
            p += lcplx(C[i * Mp + k]) * lcplx(w[k]);
        v.push_back(s.y[i]);
        dv.push_back(p - lcplx(s.y[i]));
    }
    EXPECT_LE(largest(dv), tol * DBL_EPSILON * largest(v));
}

}
