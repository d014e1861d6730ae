// The bit-metric (BICM) kernels: exact relations to the Monte Carlo kernel,
// the label bits' order, the shifted logarithm of subnormal label-bit sums,
// the edge cases, and the shipped kernel against the plain one.
#include "tests/support/fp_environments.h"
#include "simd/engine/packed_table.h"
#include "simd/dispatch/engines.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "tests/support/support.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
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
        r.gmi = gmi_plain(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits}, labels.data(), r.per_bit.data(),
                          fill);
    else
        r.gmi = gmi_fast(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits}, labels.data(), r.per_bit.data(),
                         {every_simd_path()[which], fill});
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
    return mutual_info_plain(H.get(), X.get(), noise_power, sim_num, {Ns, Nr, T, bits}, fill);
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

namespace {

// A seeded permutation of 0..L-1: labels that are not the identity.
std::vector<int> scrambled_labels(int L, unsigned seed)
{
    std::vector<int> labels = identity_labels(L);
    std::mt19937 gen(seed);
    std::shuffle(labels.begin(), labels.end(), gen);
    return labels;
}

// A channel of normal entries and K candidates: the Cartesian product of
// QPSK points, or normal entries, each drawn imaginary part first.
void make_gmi_problem(const shape& s, unsigned seed, bool qpsk, rows_list& H, rows_list& X)
{
    problem p = make_problem({s.M, s.N, s.K, qpsk ? unit_qam(4) : std::vector<cplx>{}, false, true}, seed);
    H = std::move(p.H);
    X = std::move(p.X);
}

const std::vector<shape> gmi_shapes = shapes_of(gmi_set);

} // namespace

TEST(Gmi, ShippedKernelMatchesPlainOnEveryPath)
{
    // Result, per-bit values and warnings, bit for bit, with scrambled
    // labels, across shapes that reach every dimension count of the engine
    // (1, 2, 4 fixed, others), several column blocks, draws in groups of
    // eight and a remainder, and SNRs from all terms taken to nearly none.
    unsigned seed = 500;
    for (const shape& s : gmi_shapes)
        for (bool qpsk : {false, true}) {
            rows_list h, x;
            make_gmi_problem(s, seed++, qpsk, h, x);
            const int T = s.N / s.Ns;
            const int bits = static_cast<int>(std::log2(static_cast<double>(s.K))) / s.N;
            const std::vector<int> labels = scrambled_labels(s.K, seed);
            for (double snr : {-20.0, -5.0, 10.0, 30.0, 60.0}) {
                const double np = std::pow(10.0, -snr / 10.0);
                const std::vector<gmi_run> runs =
                    every_gmi_kernel(h, x, np, s.sim_num, s.Ns, s.M / T, T, bits, labels, 20261224);
                for (std::size_t k = 1; k < runs.size(); ++k) {
                    const std::string where = std::string(s.name) + (qpsk ? " QPSK" : " normal") + " at " +
                                              std::to_string(snr) + " dB, " + path_name(every_simd_path()[k - 1]);
                    EXPECT_TRUE(same_bits(runs[0].gmi, runs[k].gmi)) << where;
                    for (std::size_t b = 0; b < runs[0].per_bit.size(); ++b)
                        EXPECT_TRUE(same_bits(runs[0].per_bit[b], runs[k].per_bit[b])) << where << " bit " << b + 1;
                    EXPECT_EQ(runs[0].out, runs[k].out) << where;
                    EXPECT_EQ(runs[0].next_draw, runs[k].next_draw) << where;
                }
            }
        }
}

TEST(Gmi, ShippedKernelMatchesPlainOnNonFiniteAndUnderflowingData)
{
    // A NaN or an infinity in the table (the plain kernel's path), and 1000
    // receive dimensions at high SNR, where every term of a row underflows
    // and every sum takes the shifted logarithm.
    const shape s = {"2 x 2, L=16", 2, 2, 16, 2, 3};
    rows_list h, x;
    make_gmi_problem(s, 55, true, h, x);
    const std::vector<int> labels = scrambled_labels(16, 3);
    std::vector<std::pair<rows_list, rows_list>> variants;
    rows_list hv = h, xv = x;
    hv[1][0] = {pinf, 0.0};
    variants.push_back({hv, x});
    xv[9][1] = {0.5, qnan};
    variants.push_back({h, xv});
    xv = x;
    xv[3][0] = {1e300, 1e300};
    variants.push_back({h, xv});
    for (const auto& v : variants)
        for (double np : {1.0, 0.01}) {
            const std::vector<gmi_run> runs = every_gmi_kernel(v.first, v.second, np, 3, 2, 2, 1, 2, labels, 7);
            for (const gmi_run& r : runs) {
                EXPECT_TRUE(same_bits(runs[0].gmi, r.gmi) || (std::isnan(runs[0].gmi) && std::isnan(r.gmi)));
                EXPECT_EQ(runs[0].out, r.out);
            }
        }
    const rows_list tall(1000, std::vector<cplx>{{1, 0}});
    const std::vector<gmi_run> runs = every_gmi_kernel(tall, column(unit_qam(4)), 0.01, 3, 1, 1000, 1, 2, {2, 0, 3, 1}, 9);
    for (const gmi_run& r : runs) {
        EXPECT_TRUE(std::isfinite(r.gmi));
        EXPECT_TRUE(same_bits(runs[0].gmi, r.gmi));
        EXPECT_TRUE(same_bits(runs[0].per_bit[0], r.per_bit[0]) && same_bits(runs[0].per_bit[1], r.per_bit[1]));
    }
}

TEST(Gmi, EngineRowSumsMatchEachRowsPlainSums)
{
    // The engine's m + 1 sums of every row and draw, against each row's sums
    // taken in increasing j from +0 in the plain kernel's operations: a
    // fault that the average over rows would hide shows here.
    std::mt19937_64 gen(42);
    std::normal_distribution<double> normal(0.0, 1.0);
    const struct { int L, Mp, D; double scale; } cases[] = {
        {2, 1, 1, 1.0}, {4, 2, 3, 3.0}, {16, 4, 8, 10.0}, {64, 3, 5, 0.3}, {256, 2, 8, 30.0}, {256, 4, 2, 1.0},
        {128, 5, 8, 100.0}, {32, 1, 8, 1000.0},
    };
    for (const auto& c : cases) {
        int m = 0;
        while ((1 << m) < c.L)
            ++m;
        complex_rows S;
        S.create(c.L, c.Mp);
        for (int i = 0; i < c.L; ++i)
            for (int k = 0; k < c.Mp; ++k)
                S.get()[i][k] = {c.scale * normal(gen), c.scale * normal(gen)};
        std::vector<cplx> n(static_cast<std::size_t>(c.D) * c.Mp);
        std::vector<double> n_re, n_im;
        for (cplx& v : n) {
            v = {normal(gen) * noise_scale, normal(gen) * noise_scale};
            n_re.push_back(v.real());
            n_im.push_back(v.imag());
        }
        const std::vector<int> labels = scrambled_labels(c.L, c.L + c.Mp);
        packed_table table;
        const std::unique_ptr<double[]> packed = new_packed_table(S.get(), c.L, c.Mp, table);
        packed_label_bits B;
        const std::unique_ptr<double[]> packed_bits = new_packed_label_bits(labels.data(), c.L, m, B);
        for (simd_path path : every_simd_path()) {
            std::vector<double> sums(static_cast<std::size_t>(c.D) * (m + 1) * table.stride, -1.0);
            std::vector<double> floors(static_cast<std::size_t>(c.D) * table.stride, -1.0);
            engines_of(path).rows_gmi(table, B, c.D, n_re.data(), n_im.data(), sums.data(), floors.data());
            int wrong = 0;
            for (int u = 0; u < c.D; ++u)
                for (int i = 0; i < c.L; ++i) {
                    std::vector<double> want(m + 1, 0.0);
                    for (int j = 0; j < c.L; ++j) {
                        const double e = std::exp(-pair_distance(S.get()[i], S.get()[j], n.data() + u * c.Mp, c.Mp));
                        want[0] = want[0] + e;
                        for (int k = 0; k < m; ++k)
                            if (((labels[i] >> (m - 1 - k)) & 1) == ((labels[j] >> (m - 1 - k)) & 1))
                                want[1 + k] = want[1 + k] + e;
                    }
                    for (int k = 0; k <= m; ++k) {
                        const double got = sums[(static_cast<std::size_t>(u) * (m + 1) + k) * table.stride + i];
                        if (bits_of(got) != bits_of(want[k]) && wrong++ < 3)
                            ADD_FAILURE() << "L = " << c.L << ", M' = " << c.Mp << ", " << path_name(path) << ": draw "
                                          << u << ", row " << i << ", sum " << k << ": expected " << hex_of(want[k])
                                          << ", got " << hex_of(got);
                    }
                }
            EXPECT_EQ(wrong, 0) << "L = " << c.L << ", M' = " << c.Mp << ", " << path_name(path);
        }
    }
}

TEST(Gmi, EveryFloatingPointEnvironmentGivesThePlainBits)
{
    // Each directed rounding mode (through fesetround or in MXCSR alone) and
    // flush-to-zero: the shipped kernel on every path gives the plain
    // kernel's bits in that environment.
    rows_list h, x;
    make_gmi_problem({"2 x 2, L=16", 2, 2, 16, 2, 9}, 77, true, h, x);
    rows_list h16, x16;
    make_gmi_problem({"2 x 2, L=256", 2, 2, 256, 2, 3}, 78, false, h16, x16);
    for (const fp_environment& env : fp_environments())
        for (double np : {0.3, 1e-3}) {
            const fp_environment_scope scope(env);
            for (const auto& c : {std::make_pair(&h, &x), std::make_pair(&h16, &x16)}) {
                const int L = static_cast<int>(c.second->size());
                const std::vector<gmi_run> runs = every_gmi_kernel(*c.first, *c.second, np, 9, 2, 2, 1, L == 16 ? 2 : 4,
                                                                   scrambled_labels(L, 5), 3);
                for (std::size_t k = 1; k < runs.size(); ++k)
                    EXPECT_TRUE(same_bits(runs[0].gmi, runs[k].gmi)) << env.name << ", L = " << L << ", " << np;
            }
        }
}
