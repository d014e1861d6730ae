// The plain MMSE kernel: against a straightforward estimate written out
// here from the definitions (bit for bit, as it takes the sums in the
// kernel's order), against the closed form of BPSK on a scalar channel, by
// the I-MMSE relation on a scalar channel, and its mutual information
// against sorvane's kernels after the same seed.
#include "kernels/mmse/mmse_plain.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "tests/support/support.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct mmse_out {
    double mi;
    std::vector<cplx> E;
};

mmse_out run_plain(const rows_list& h, const rows_list& x, double noise_power, int sim_num, const kernel_dims& k,
                   noise_fill fill = fill_gauss_noise)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const int Np = k.Ns * k.T;
    mmse_out out{0.0, std::vector<cplx>(static_cast<std::size_t>(Np) * Np, cplx(-7.0, -7.0))};
    out.mi = mmse_plain(H.get(), X.get(), noise_power, sim_num, k, out.E.data(), fill);
    return out;
}

// Hand-given noise: the samples of `script` in turn, from the start again
// after the last.
std::vector<cplx> script;
std::size_t script_next = 0;
void scripted_fill(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = script[script_next++ % script.size()];
}

// The estimate written out from its definitions, sums from +0 in
// increasing index: S_i = (H / sqrt(noise_power)) x_i, for each draw t and
// row i the distances d_ij = sum_k |S_i[k] - S_j[k] + n_k|^2, the weights
// exp(-d_ij) (exp(-(d_ij - d_min)) where their sum is below DBL_MIN), the
// error m_i = sum_j w_ij (x_i - x_j) / sum_j w_ij, and E = ((sum_t sum_i m_i
// m_i^H) / sim_num) / L; the mutual information from the same sums.
mmse_out straightforward(const rows_list& h, const rows_list& x, double noise_power, int sim_num,
                         const kernel_dims& k)
{
    const int Np = k.Ns * k.T, Mp = k.Nr * k.T;
    const int L = static_cast<int>(x.size());
    const double sigma = std::sqrt(noise_power);
    std::vector<std::vector<cplx>> S(L, std::vector<cplx>(Mp));
    for (int i = 0; i < L; ++i)
        for (int r = 0; r < Mp; ++r) {
            double re = 0.0, im = 0.0;
            for (int c = 0; c < Np; ++c) {
                const double a = h[r][c].real() / sigma, b = h[r][c].imag() / sigma;
                const double p = a * x[i][c].real() - b * x[i][c].imag();
                const double q = a * x[i][c].imag() + b * x[i][c].real();
                re = c == 0 ? p : re + p;
                im = c == 0 ? q : im + q;
            }
            S[i][r] = {re, im};
        }
    std::vector<cplx> n(Mp);
    const auto distance = [&](int i, int j) {
        double d = 0.0;
        for (int r = 0; r < Mp; ++r) {
            const double a = (S[i][r].real() - S[j][r].real()) + n[r].real();
            const double b = (S[i][r].imag() - S[j][r].imag()) + n[r].imag();
            d = d + (a * a + b * b);
        }
        return d;
    };
    std::vector<double> Fre(Np * Np, 0.0), Fim(Np * Np, 0.0);
    double energy = 0.0, A = 0.0;
    for (int t = 0; t < sim_num; ++t) {
        scripted_fill(n.data(), noise_scale, Mp);
        double e_t = 0.0;
        for (const cplx& v : n)
            e_t = e_t + std::norm(v);
        energy = energy + e_t;
        std::vector<double> Gre(Np * Np, 0.0), Gim(Np * Np, 0.0);
        double a_t = 0.0;
        for (int i = 0; i < L; ++i) {
            double shift = 0.0, s = 0.0;
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<double> ure(Np, 0.0), uim(Np, 0.0);
                s = 0.0;
                for (int j = 0; j < L; ++j) {
                    const double w = std::exp(-(pass == 0 ? distance(i, j) : distance(i, j) - shift));
                    s = s + w;
                    for (int c = 0; c < Np; ++c) {
                        ure[c] = ure[c] + w * (x[i][c].real() - x[j][c].real());
                        uim[c] = uim[c] + w * (x[i][c].imag() - x[j][c].imag());
                    }
                }
                if (pass == 0 && s < DBL_MIN) {
                    shift = HUGE_VAL;
                    for (int j = 0; j < L; ++j)
                        shift = std::fmin(shift, distance(i, j));
                    continue;
                }
                a_t = a_t + (pass == 0 ? std::log(s) : -shift + std::log(s));
                for (int a = 0; a < Np; ++a)
                    for (int b = a; b < Np; ++b) {
                        const double ar = ure[a] / s, ai = uim[a] / s, br = ure[b] / s, bi = uim[b] / s;
                        Gre[a * Np + b] = Gre[a * Np + b] + (ar * br + ai * bi);
                        if (b > a)
                            Gim[a * Np + b] = Gim[a * Np + b] + (ai * br - ar * bi);
                    }
                break;
            }
        }
        A = A + a_t;
        for (int c = 0; c < Np * Np; ++c) {
            Fre[c] = Fre[c] + Gre[c];
            Fim[c] = Fim[c] + Gim[c];
        }
    }
    mmse_out out{0.0, std::vector<cplx>(Np * Np)};
    for (int a = 0; a < Np; ++a)
        for (int b = 0; b < Np; ++b) {
            const int c = a <= b ? a * Np + b : b * Np + a;
            const double re = (Fre[c] / sim_num) / L;
            const double im = a == b ? 0.0 : (a < b ? 1.0 : -1.0) * ((Fim[c] / sim_num) / L);
            out.E[a * Np + b] = {re, im};
        }
    const double ln2 = 0.6931471805599453;
    out.mi = static_cast<double>(k.Ns * k.bits) - ((energy / sim_num + (A / sim_num) / L) / (k.T * ln2));
    return out;
}

void expect_same(const mmse_out& want, const mmse_out& got, const std::string& where)
{
    EXPECT_TRUE(same_bits(want.mi, got.mi)) << where << ", mi";
    ASSERT_EQ(want.E.size(), got.E.size());
    for (std::size_t c = 0; c < want.E.size(); ++c) {
        EXPECT_TRUE(same_bits(want.E[c].real(), got.E[c].real())) << where << ", E[" << c << "] re";
        EXPECT_TRUE(same_bits(want.E[c].imag(), got.E[c].imag())) << where << ", E[" << c << "] im";
    }
}

rows_list column(std::vector<cplx> v)
{
    rows_list rows;
    for (const cplx& c : v)
        rows.push_back({c});
    return rows;
}

// The small cases of the straightforward estimate: channel, candidates,
// noise power, counts and the hand-given noise (M' samples a draw).
struct small_case {
    const char* name;
    rows_list h, x;
    double noise_power;
    kernel_dims k;
    std::vector<cplx> noise;
};

std::vector<small_case> small_cases()
{
    const rows_list h22 = {{{0.8, -0.3}, {0.2, 0.5}}, {{-0.4, 0.1}, {1.1, 0.6}}};
    const rows_list h2 = {{{0.7, 0.2}, {0, 0}}, {{0, 0}, {0.7, 0.2}}};
    return {
        {"SISO BPSK", {{{1, 0}}}, column({{1, 0}, {-1, 0}}), 0.7, {1, 1, 1, 1},
         {{0.3, -1.2}, {-0.9, 0.4}, {1.7, 0.05}}},
        {"SISO 16-QAM", {{{0.6, 0.8}}}, column(unit_qam(16)), 0.05, {1, 1, 1, 4},
         {{0.11, -0.52}, {-1.3, 0.25}}},
        {"2 x 2 QPSK", h22, qpsk_pairs(), 0.4, {2, 2, 1, 2},
         {{0.2, -0.7}, {1.1, 0.3}, {-0.6, -0.2}, {0.45, 0.9}, {-1.4, 0.6}, {0.0, -0.35}}},
        // Two channel uses of one stream (N' = 2, M' = 2 over a 1 x 1 channel).
        {"T = 2", h2, qpsk_pairs(), 0.3, {1, 1, 2, 2}, {{0.5, 0.5}, {-0.2, 1.0}, {0.8, -0.6}, {0.1, 0.1}}},
        // +-30 apart at unit noise with the noise real: sqrt(744), sqrt(745.2)
        // and sqrt(760) make the rows' own terms subnormal or 0, the other
        // terms 0 (the shifted frame alone gives m_i = 0).
        {"subnormal, far", {{{1, 0}}}, column({{30, 0}, {-30, 0}}), 1.0, {1, 1, 1, 1},
         {{std::sqrt(744.0), 0.0}, {std::sqrt(745.2), 0.0}, {std::sqrt(760.0), 0.0}}},
        // +-0.05 apart: both terms of a row subnormal and comparable, their
        // quotient far from its full precision outside the shifted frame.
        {"subnormal, near", {{{1, 0}}}, column({{0.05, 0}, {-0.05, 0}}), 1.0, {1, 1, 1, 1},
         {{std::sqrt(712.0), 0.0}, {std::sqrt(741.0), 0.0}, {std::sqrt(750.0), 0.0}}},
    };
}

} // namespace

TEST(Mmse, PlainKernelIsTheStraightforwardEstimate)
{
    for (const small_case& c : small_cases()) {
        script = c.noise;
        script_next = 0;
        const int draws = static_cast<int>(c.noise.size()) / (c.k.Nr * c.k.T);
        const mmse_out want = straightforward(c.h, c.x, c.noise_power, draws, c.k);
        script_next = 0;
        expect_same(want, run_plain(c.h, c.x, c.noise_power, draws, c.k, scripted_fill), c.name);
        // E is Hermitian with a real diagonal.
        const int Np = c.k.Ns * c.k.T;
        for (int a = 0; a < Np; ++a)
            EXPECT_TRUE(same_bits(0.0, want.E[a * Np + a].imag())) << c.name;
    }
}

TEST(Mmse, ShiftedFrameGivesTheFullPrecisionError)
{
    // Candidates +-0.05 on h = 1 at unit noise, the noise sqrt(e) real: row
    // 0's distances are e and (0.1 + sqrt(e))^2, both terms subnormal, and
    // m_0 = 0.1 w / (1 + w), w = exp(-((0.1 + sqrt(e))^2 - e)); row 1's
    // likewise with (-0.1 + sqrt(e))^2. E = (m_0^2 + m_1^2) / 2, in long
    // double from these expressions; the distances' own rounding (an ulp of
    // about 1e-13 at 741) bounds the agreement. Outside the shifted frame
    // the sums at 741 keep about five bits.
    for (double e : {712.0, 741.0}) {
        script = {{std::sqrt(e), 0.0}};
        script_next = 0;
        const mmse_out got =
            run_plain({{{1, 0}}}, column({{0.05, 0}, {-0.05, 0}}), 1.0, 1, {1, 1, 1, 1}, scripted_fill);
        const long double n = std::sqrt(e);
        long double want = 0.0L;
        for (long double step : {0.1L, -0.1L}) {
            const long double w = std::exp(-((step + n) * (step + n) - n * n));
            const long double m = step * w / (1.0L + w);
            want += m * m / 2.0L;
        }
        EXPECT_NEAR(got.E[0].real(), static_cast<double>(want), 1e-12 * static_cast<double>(want)) << "energy " << e;
    }
}

namespace {

// mmse(snr) = 1 - E[tanh(snr - sqrt(snr) z)] of BPSK on a real channel of
// SNR snr, z ~ N(0, 1), and the variance of one draw's estimate
// f = (e_+^2 + e_-^2) / 2, e_+- = 1 - tanh(snr -+ sqrt(snr) z) the errors
// of +1 and -1 (with -z for -1), by the composite Simpson rule on
// [-12, 12].
struct bpsk_moments {
    double mmse, variance;
};

bpsk_moments bpsk_by_quadrature(double snr)
{
    const int n = 24000;
    const double a = -12.0, step = 24.0 / n, pi = 3.14159265358979323846;
    long double m1 = 0.0L, m2 = 0.0L;
    for (int q = 0; q <= n; ++q) {
        const double z = a + q * step;
        const double weight = (q == 0 || q == n ? 1.0 : q % 2 == 1 ? 4.0 : 2.0) * step / 3.0;
        const double density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * pi);
        const double ep = 1.0 - std::tanh(snr + std::sqrt(snr) * z);
        const double em = 1.0 - std::tanh(snr - std::sqrt(snr) * z);
        const double f = (ep * ep + em * em) / 2.0;
        m1 += weight * density * (1.0 - std::tanh(snr - std::sqrt(snr) * z));
        m2 += weight * density * f * f;
    }
    return {static_cast<double>(m1), static_cast<double>(m2 - m1 * m1)};
}

} // namespace

TEST(Mmse, BpskOnAScalarChannelMatchesTheClosedForm)
{
    // Real BPSK +-1 on h = 1 in complex noise of power p: the real axis has
    // noise variance p / 2, so snr = 2 / p; the imaginary part of the noise
    // adds the same to every distance of a row and cancels.
    const int sim_num = 20000;
    for (double p : {4.0, 1.0, 0.25}) {
        const bpsk_moments want = bpsk_by_quadrature(2.0 / p);
        std::srand(1901);
        const mmse_out got = run_plain({{{1, 0}}}, column({{1, 0}, {-1, 0}}), p, sim_num, {1, 1, 1, 1});
        const double se = std::sqrt(want.variance / sim_num);
        std::printf("p = %.2f: E = %.6f, closed form %.6f, se %.2e\n", p, got.E[0].real(), want.mmse, se);
        EXPECT_NEAR(got.E[0].real(), want.mmse, 4.0 * se) << "noise power " << p;
    }
}

TEST(Mmse, RateSlopeIsTheMmseOnAScalarChannel)
{
    // I-MMSE: for y = sqrt(g) x + n, n ~ CN(0, 1), dI/dg = mmse(g) with I in
    // nats; the kernel's channel is h / sqrt(p), so g = 1 / p for h = 1,
    // and its mutual information is in bits: dI/dg = ln 2 d(mi)/dg. Draw by
    // draw (calls of one draw in a row, the same seed at g - dg, g and
    // g + dg, so the noise is common), the central difference's slope g_t
    // and the error E_t of g; their means agree within three standard
    // errors of their difference.
    const int draws = 3000;
    const rows_list x = column(unit_qam(4));
    for (double g : {0.5, 2.0}) {
        const double dg = 0.01 * g;
        std::vector<double> mi[3], err(draws);
        for (int side = 0; side < 3; ++side) {
            std::srand(333);
            for (int t = 0; t < draws; ++t) {
                const mmse_out o = run_plain({{{1, 0}}}, x, 1.0 / (g + (side - 1) * dg), 1, {1, 1, 1, 2});
                mi[side].push_back(o.mi);
                if (side == 1)
                    err[t] = o.E[0].real();
            }
        }
        double mean = 0.0, mean_sq = 0.0, slope = 0.0, mmse = 0.0;
        for (int t = 0; t < draws; ++t) {
            const double g_t = 0.6931471805599453 * (mi[2][t] - mi[0][t]) / (2.0 * dg);
            const double diff = g_t - err[t];
            slope += g_t / draws;
            mmse += err[t] / draws;
            mean += diff / draws;
            mean_sq += diff * diff / draws;
        }
        const double se = std::sqrt((mean_sq - mean * mean) / (draws - 1));
        std::printf("g = %.2f: slope %.6f, mmse %.6f, se of the difference %.2e\n", g, slope, mmse, se);
        EXPECT_LT(std::fabs(mean), 3.0 * se) << "g = " << g;
    }
}

TEST(Mmse, MutualInformationIsSorvanesAfterTheSameSeed)
{
    const struct {
        const char* name;
        rows_list h, x;
        double p;
        kernel_dims k;
        int sim_num;
    } cases[] = {
        {"SISO 16-QAM", {{{0.6, 0.8}}}, column(unit_qam(16)), 0.1, {1, 1, 1, 4}, 40},
        {"2 x 2 QPSK", {{{0.8, -0.3}, {0.2, 0.5}}, {{-0.4, 0.1}, {1.1, 0.6}}}, qpsk_pairs(), 0.5, {2, 2, 1, 2}, 30},
        {"1000 x 1 BPSK", rows_list(1000, std::vector<cplx>{{0.05, 0}}), column({{1, 0}, {-1, 0}}), 1.0,
         {1, 1000, 1, 1}, 20},
    };
    for (const auto& c : cases) {
        std::srand(42);
        const double mi = run_plain(c.h, c.x, c.p, c.sim_num, c.k).mi;
        for (int fast = 0; fast < 2; ++fast) {
            complex_rows H, X;
            fill_rows(H, c.h);
            fill_rows(X, c.x);
            std::srand(42);
            const double want = fast ? mutual_info_fast(H.get(), X.get(), c.p, c.sim_num, c.k)
                                     : mutual_info_plain(H.get(), X.get(), c.p, c.sim_num, c.k);
            EXPECT_TRUE(same_bits(want, mi)) << c.name << (fast ? ", mutual_info_fast" : ", mutual_info_plain");
        }
    }
}
