// The bit-metric (BICM) kernels: exact relations to the Monte Carlo kernel,
// the label bits' order, the shifted logarithm of subnormal label-bit sums,
// the edge cases, and the shipped kernel against the plain one.
#include "sorvane/mutual_info_plain.h"
#include "sorvane_gmi/gmi_fast.h"
#include "sorvane_gmi/gmi_plain.h"
#include "support.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct gmi_run {
    double gmi;
    std::vector<double> per_bit;
    std::string out;
    int next_draw;   // the generator's next value after the call
};

rows_list column(const std::vector<cplx>& points)
{
    rows_list rows;
    for (cplx p : points)
        rows.push_back({p});
    return rows;
}

std::vector<int> identity_labels(int L)
{
    std::vector<int> labels(L);
    for (int i = 0; i < L; ++i)
        labels[i] = i;
    return labels;
}

// The kernel `path` picks: the plain one for simd_path::automatic is not
// wanted here, so -1 is the plain kernel and a path the fast one on it.
gmi_run run_gmi(int which, const rows_list& h, const rows_list& x, double noise_power, int sim_num, int Ns, int Nr,
                int T, int bits, const std::vector<int>& labels, unsigned seed, noise_fill fill = fill_gauss_noise)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    gmi_run r;
    r.per_bit.assign(Ns * T * bits, -7.0);
    std::srand(seed);
    stdout_capture capture;
    if (which < 0)
        r.gmi = gmi_plain(H.get(), X.get(), noise_power, sim_num, Ns, Nr, T, bits, labels.data(), r.per_bit.data(),
                          fill);
    else
        r.gmi = gmi_fast(H.get(), X.get(), noise_power, sim_num, Ns, Nr, T, bits, labels.data(), r.per_bit.data(),
                         every_simd_path()[which], fill);
    r.out = capture.finish();
    r.next_draw = std::rand();
    return r;
}

// Every kernel: the plain one first, then the fast one on each path.
std::vector<gmi_run> every_gmi_kernel(const rows_list& h, const rows_list& x, double noise_power, int sim_num,
                                      int Ns, int Nr, int T, int bits, const std::vector<int>& labels,
                                      unsigned seed, noise_fill fill = fill_gauss_noise)
{
    std::vector<gmi_run> all;
    for (int k = -1; k < static_cast<int>(every_simd_path().size()); ++k)
        all.push_back(run_gmi(k, h, x, noise_power, sim_num, Ns, Nr, T, bits, labels, seed, fill));
    return all;
}

double plain_mi(const rows_list& h, const rows_list& x, double noise_power, int sim_num, int Ns, int Nr, int T,
                int bits, unsigned seed, noise_fill fill = fill_gauss_noise)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    std::srand(seed);
    return mutual_info_plain(H.get(), X.get(), noise_power, sim_num, Ns, Nr, T, bits, fill);
}

// Noise of a scripted energy on the real axis: n_0 = sqrt(scripted_energy).
double scripted_energy = 0.0;
void scripted_sample(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {k == 0 ? std::sqrt(scripted_energy) : 0.0, 0.0};
}

void nan_sample(cplx* out, double, int count)
{
    for (int k = 0; k < count; ++k)
        out[k] = {k == 0 ? qnan : 0.1, 0.0};
}

} // namespace

TEST(Gmi, EqualsTheMutualInformationWhereTheBitMetricsFactor)
{
    // BPSK, and Gray QPSK on one antenna (bit 1 the sign of the real part,
    // bit 2 that of the imaginary part): s_i factors into the two bits'
    // sums, so every draw's GMI term is the mutual information's, and after
    // the same seed the results agree up to rounding; the draws consumed are
    // the same, so the generator is left in the same state.
    const rows_list bpsk = column({{1, 0}, {-1, 0}});
    const rows_list qpsk = column({{-1, -1}, {-1, 1}, {1, -1}, {1, 1}});
    const struct { const rows_list* x; int bits; cplx h; double noise_power; } cases[] = {
        {&bpsk, 1, {0.7, 0.2}, 0.5}, {&bpsk, 1, {1, 0}, 4.0}, {&bpsk, 1, {0.3, -0.9}, 0.05},
        {&qpsk, 2, {1, 0}, 0.5}, {&qpsk, 2, {0.6, 0.6}, 2.0}, {&qpsk, 2, {-0.9, 0.1}, 0.1},
    };
    for (const auto& c : cases) {
        const double mi = plain_mi({{c.h}}, *c.x, c.noise_power, 3000, 1, 1, 1, c.bits, 77);
        const int after_mi = std::rand();
        for (const gmi_run& g : every_gmi_kernel({{c.h}}, *c.x, c.noise_power, 3000, 1, 1, 1, c.bits,
                                                 identity_labels(1 << c.bits), 77)) {
            EXPECT_EQ(g.next_draw, after_mi);
            EXPECT_NEAR(g.gmi, mi, 1e-12) << "L = " << (1 << c.bits) << ", noise power " << c.noise_power;
        }
    }
}

TEST(Gmi, FarApartCandidatesCarryEveryBitExactly)
{
    // Every term but the row's own is exp(-inf) or underflows to 0: s_ik = s_i
    // for every k, and each bit carries exactly 1 bit.
    const rows_list two = column({{1e3, 0}, {-1e3, 0}});
    const rows_list four = column({{1e3, 0}, {-1e3, 0}, {0, 1e3}, {0, -1e3}});
    for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, two, 1.0, 50, 1, 1, 1, 1, {0, 1}, 3)) {
        EXPECT_TRUE(same_bits(1.0, g.gmi));
        EXPECT_TRUE(same_bits(1.0, g.per_bit[0]));
    }
    for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, four, 1.0, 50, 1, 1, 1, 2, {2, 0, 3, 1}, 3)) {
        EXPECT_TRUE(same_bits(2.0, g.gmi));
        EXPECT_TRUE(same_bits(1.0, g.per_bit[0]) && same_bits(1.0, g.per_bit[1]));
    }
    EXPECT_NEAR(plain_mi({{{1, 0}}}, two, 1.0, 50, 1, 1, 1, 1, 3), 1.0, 1e-12);
}

TEST(Gmi, LabelBitOneIsTheMostSignificant)
{
    // 4-PAM -3, -1, 1, 3 with labels 0..3: the most significant bit splits
    // {-3, -1} from {1, 3} and carries more than the least significant,
    // which alternates between neighbours. Labels with their two bits
    // swapped (0, 2, 1, 3) select the same candidates for the other bit:
    // the per-bit values swap, bit for bit.
    const rows_list pam = column({{-3, 0}, {-1, 0}, {1, 0}, {3, 0}});
    const std::vector<gmi_run> natural = every_gmi_kernel({{{0.5, 0}}}, pam, 1.0, 400, 1, 1, 1, 2, {0, 1, 2, 3}, 9);
    const std::vector<gmi_run> swapped = every_gmi_kernel({{{0.5, 0}}}, pam, 1.0, 400, 1, 1, 1, 2, {0, 2, 1, 3}, 9);
    for (std::size_t k = 0; k < natural.size(); ++k) {
        EXPECT_GT(natural[k].per_bit[0], natural[k].per_bit[1] + 0.1);
        EXPECT_TRUE(same_bits(natural[k].per_bit[0], swapped[k].per_bit[1]));
        EXPECT_TRUE(same_bits(natural[k].per_bit[1], swapped[k].per_bit[0]));
        EXPECT_TRUE(same_bits(natural[k].gmi, swapped[k].gmi));
    }
}

TEST(Gmi, SubnormalLabelBitSumsKeepTheirLogarithm)
{
    // Candidates on the imaginary axis and noise on the real one: every
    // distance is |s_i - s_j|^2 + e, the factor exp(-e) cancels from each
    // ln s_i - ln s_ik, and every draw is the draw at e = 0. From e = 708
    // the sums are subnormal (a plain logarithm is off by up to a nat), from
    // 745.2 on they are 0.
    const rows_list line = column({{0, 0}, {0, 1}, {0, 2.5}, {0, 3}});
    const std::vector<int> labels = {1, 3, 0, 2};
    scripted_energy = 0.0;
    const gmi_run normal = run_gmi(-1, {{{1, 0}}}, line, 1.0, 2, 1, 1, 1, 2, labels, 1, scripted_sample);
    for (double e : {700.0, 720.0, 744.0, 745.2, 760.0}) {
        scripted_energy = e;
        for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, line, 1.0, 2, 1, 1, 1, 2, labels, 1, scripted_sample)) {
            EXPECT_NEAR(g.per_bit[0], normal.per_bit[0], 1e-12) << "energy " << e;
            EXPECT_NEAR(g.per_bit[1], normal.per_bit[1], 1e-12) << "energy " << e;
            EXPECT_EQ(g.out, "") << "energy " << e;
        }
    }
}

TEST(Gmi, EdgeCases)
{
    const rows_list pm1 = column({{1, 0}, {-1, 0}});
    const char both[] = "Nan occours 2.\nNan occours 3.\n";
    // No draws, a noise power of 0 or below, a NaN in the channel: NaN and
    // both warnings, as sorvane.
    for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, pm1, 1.0, 0, 1, 1, 1, 1, {0, 1}, 5)) {
        EXPECT_TRUE(std::isnan(g.gmi) && std::isnan(g.per_bit[0]));
        EXPECT_EQ(g.out, both);
    }
    for (double np : {0.0, -1.0})
        for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, pm1, np, 3, 1, 1, 1, 1, {0, 1}, 5)) {
            EXPECT_TRUE(std::isnan(g.gmi)) << np;
            EXPECT_EQ(g.out, both) << np;
        }
    for (const gmi_run& g : every_gmi_kernel({{{qnan, 0}}}, pm1, 1.0, 3, 1, 1, 1, 1, {0, 1}, 5)) {
        EXPECT_TRUE(std::isnan(g.gmi));
        EXPECT_EQ(g.out, both);
    }
    // One candidate: no label bit, a rate of exactly 0.
    for (const gmi_run& g : every_gmi_kernel({{{1, 0}}}, column({{1, 0}}), 1.0, 3, 1, 1, 1, 0, {0}, 5)) {
        EXPECT_TRUE(same_bits(0.0, g.gmi));
        EXPECT_EQ(g.out, "");
    }
    // T = 2: the sum of the per-bit values over T.
    const rows_list h2 = {{{1, 0}, {0.2, 0}}, {{0.1, 0.3}, {0.9, 0}}};
    for (const gmi_run& g : every_gmi_kernel(h2, {{{1, 0}, {1, 0}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}, {{-1, 0}, {-1, 0}}},
                                             0.3, 40, 1, 1, 2, 1, {3, 1, 2, 0}, 5))
        EXPECT_TRUE(same_bits((0.0 + g.per_bit[0] + g.per_bit[1]) / 2.0, g.gmi));
    // A NaN noise sample ends the call, as in sorvane.
    try {
        run_gmi(-1, {{{1, 0}}}, pm1, 1.0, 1, 1, 1, 1, 1, {0, 1}, 5, nan_sample);
        ADD_FAILURE() << "no error";
    } catch (const call_error& e) {
        EXPECT_STREQ(e.what(), "NaN occours 1.");
    }
}
