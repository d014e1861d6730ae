// The shipped kernels with the culling engine forced and with the automatic
// choice, against the plain kernels, bit for bit, on every path: an SNR
// sweep from -10 to 60 dB, and tables with non-finite or huge entries.
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// `order` is the size of the constellation on one transmit antenna, not the candidate count: order
// 16 with N = 2 gives 256 candidates.
struct qam_shape {
    const char* name;
    int M, N, order, Ns;   // receive and transmit antennas, QAM order, streams
};

// The generated channel and candidates together with the dimensions the kernels take, so that each
// helper below can run a kernel from this one object.
struct qam_problem : problem {
    int Ns, Nr, T, bits;
};

// A normal channel and the square QAM candidates in lexicographic order.
qam_problem make_qam_problem(const qam_shape& s, unsigned seed)
{
    const int K = product_size(s.order, s.N);
    // Nr and bits start at 0 because they follow from T and K, and are set just below.
    qam_problem p = {make_problem({s.M, s.N, K, unit_qam(s.order)}, seed), s.Ns, 0, s.N / s.Ns, 0};
    // Integer division drops receive antennas that do not fill a block: M = 5 with T = 2 gives Nr
    // = 2, so M' = Nr * T = 4 and the fifth row is unused.
    p.Nr = s.M / p.T;
    p.bits = bits_per_dimension(K, s.N);
    return p;
}

// Runs one lower bound, plain or fast. With `plain` set, path, engine and `chosen` are ignored, so
// `chosen` keeps the value the caller gave it.
double bound_of(const qam_problem& p, double noise_power, simd_path path, bool plain, sum_engine engine,
                sum_engine* chosen = nullptr)
{
    // Each run gets its own H and X, filled from the problem, so whatever a kernel writes into
    // them, such as a normalised channel, cannot reach the next run.
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    return plain ? lower_bound_plain(H.get(), X.get(), noise_power, {p.Ns, p.Nr, p.T, p.bits})
                 : lower_bound_fast(H.get(), X.get(), noise_power, {p.Ns, p.Nr, p.T, p.bits},
                                    {path, fill_gauss_noise, engine, chosen});
}

struct mc_outcome {
    double value;
    std::string out;
};

mc_outcome mc_of(const qam_problem& p, double noise_power, int sim_num, simd_path path, bool plain, sum_engine engine,
                 sum_engine* chosen = nullptr)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    // Restarting the generator before each run gives the plain and the fast kernel the same rand
    // sequence; without it their results could not be compared bit for bit.
    std::srand(20261224);
    stdout_capture capture;
    // The value is held in a variable so that the kernel has finished printing before the capture
    // is closed.
    const double v =
        plain ? mutual_info_plain(H.get(), X.get(), noise_power, sim_num, {p.Ns, p.Nr, p.T, p.bits})
              : mutual_info_fast(H.get(), X.get(), noise_power, sim_num, {p.Ns, p.Nr, p.T, p.bits},
                                 {path, fill_gauss_noise, engine, chosen});
    return {v, capture.finish()};
}

// The bit metric with Gray labels of the candidate index: the rate, its
// per-bit parts and what it printed.
struct gmi_outcome {
    double value;
    std::vector<double> per_bit;
    std::string out;
};

gmi_outcome gmi_of(const qam_problem& p, double noise_power, int sim_num, simd_path path, bool plain, sum_engine engine,
                   sum_engine* chosen = nullptr)
{
    complex_rows H, X;
    fill_rows(H, p.H);
    fill_rows(X, p.X);
    const int L = static_cast<int>(p.X.size());
    // m becomes the smallest bit count with 2^m >= L, for example 10 for L = 1024, and sets the
    // length of the per-bit output.
    int m = 0;
    while ((1 << m) < L)
        ++m;
    std::vector<int> labels(L);
    for (int i = 0; i < L; ++i)
        labels[i] = i ^ (i >> 1);
    gmi_outcome r{0.0, std::vector<double>(m), ""};
    std::srand(20261224);
    stdout_capture capture;
    r.value = plain ? gmi_plain(H.get(), X.get(), noise_power, sim_num, {p.Ns, p.Nr, p.T, p.bits}, labels.data(),
                                r.per_bit.data())
                    : gmi_fast(H.get(), X.get(), noise_power, sim_num, {p.Ns, p.Nr, p.T, p.bits}, labels.data(),
                               r.per_bit.data(), {path, fill_gauss_noise, engine, chosen});
    r.out = capture.finish();
    return r;
}

bool same_gmi(const gmi_outcome& a, const gmi_outcome& b)
{
    bool same = same_bits(a.value, b.value) && a.out == b.out;
    // The loop runs over the length of `a`, so `b` must have at least as many parts; both come
    // from the same problem here. Values go through same_bits because with == a NaN would differ
    // from itself.
    for (std::size_t k = 0; k < a.per_bit.size(); ++k)
        same = same && same_bits(a.per_bit[k], b.per_bit[k]);
    return same;
}

const sum_engine engines[] = {sum_engine::culling, sum_engine::automatic};

} // namespace

TEST(CullKernels, MatchPlainFromMinus10To60Db)
{
    const qam_shape shapes[] = {
        {"SISO 64-QAM, L=64", 1, 1, 64, 1},
        {"16-QAM 2 x 2, L=256", 2, 2, 16, 2},
        {"QPSK 4 x 4, L=256", 4, 4, 4, 4},
        {"QPSK 8 x 2, M'=8, L=16", 8, 2, 4, 2},
        {"QPSK 5 x 4, T=2, M'=4, L=256", 5, 4, 4, 2},
        {"QPSK 5 x 5, M'=5, L=1024", 5, 5, 4, 5},
    };
    // These counters record only automatic choices on the large shape; forced culling would say
    // nothing about the choice.
    int culled = 0, kept = 0, gmi_culled = 0, gmi_kept = 0;
    for (const qam_shape& s : shapes) {
        const qam_problem p = make_qam_problem(s, 77);
        const bool large = p.X.size() >= 1024;
        for (int snr = -10; snr <= 60; snr += 10) {
            // Noise power for unit signal power: -10 dB gives 10, 60 dB gives 1e-6.
            const double noise_power = std::pow(10.0, -snr / 10.0);
            // The plain results are computed once per SNR and serve as the reference for every
            // path and engine below.
            const double want_bound = bound_of(p, noise_power, simd_path::generic, true, sum_engine::automatic);
            const int sim_num = large ? 2 : 9;
            const mc_outcome want_mc = mc_of(p, noise_power, sim_num, simd_path::generic, true, sum_engine::automatic);
            const gmi_outcome want_gmi = gmi_of(p, noise_power, sim_num, simd_path::generic, true, sum_engine::automatic);
            for (simd_path path : every_simd_path())
                for (sum_engine engine : engines) {
                    // The L = 1024 shape runs only on the last path in the list; smaller shapes
                    // run on all of them.
                    if (large && path != every_simd_path().back())
                        continue;
                    sum_engine chosen = sum_engine::automatic;
                    EXPECT_TRUE(same_bits(want_bound, bound_of(p, noise_power, path, false, engine, &chosen)))
                        << "bound, " << s.name << " at " << snr << " dB, " << path_name(path);
                    const mc_outcome got = mc_of(p, noise_power, sim_num, path, false, engine, &chosen);
                    EXPECT_TRUE(same_bits(want_mc.value, got.value))
                        << "sorvane, " << s.name << " at " << snr << " dB, " << path_name(path);
                    EXPECT_EQ(want_mc.out, got.out);
                    // This must read `chosen` before the gmi_of call below, which is handed the
                    // same variable.
                    if (engine == sum_engine::automatic && large)
                        (chosen == sum_engine::culling ? culled : kept) += 1;
                    EXPECT_TRUE(same_gmi(want_gmi, gmi_of(p, noise_power, sim_num, path, false, engine, &chosen)))
                        << "sorvane_gmi, " << s.name << " at " << snr << " dB, " << path_name(path);
                    if (engine == sum_engine::automatic && large)
                        (chosen == sum_engine::culling ? gmi_culled : gmi_kept) += 1;
                }
        }
    }
    // The automatic choice takes each engine somewhere on the sweep.
    EXPECT_GT(culled, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(gmi_culled, 0);
    EXPECT_GT(gmi_kept, 0);
}

TEST(CullKernels, NonFiniteAndHugeTablesMatchPlain)
{
    const qam_shape s = {"QPSK 5 x 5, L=1024", 5, 5, 4, 5};
    const qam_problem clean = make_qam_problem(s, 31);
    std::vector<std::pair<std::string, qam_problem>> variants;
    // Squaring 1e200 or 2^600 overflows a double, while the square of 2^400, 2^800, is still
    // finite, so the huge values fall on both sides of overflow.
    const double values[] = {qnan, -qnan, pinf, -pinf, 1e200, std::ldexp(1.0, 600), std::ldexp(1.0, 400)};
    for (double v : values)
        for (int where = 0; where < 2; ++where) {
            // Each variant changes one entry of a fresh copy. H[2][1] enters the received point of
            // every candidate in row 2, whereas X[700][3] affects candidate 700 alone.
            qam_problem p = clean;
            (where == 0 ? p.H[2][1] : p.X[700][3]) = {v, 0.25};
            variants.push_back({std::string(where == 0 ? "channel entry " : "candidate entry ") + hex_of(v), p});
        }
    const simd_path path = every_simd_path().back();
    for (const auto& v : variants)
        for (double snr : {30.0}) {
            const double noise_power = std::pow(10.0, -snr / 10.0);
            const double want = bound_of(v.second, noise_power, path, true, sum_engine::automatic);
            const mc_outcome want_mc = mc_of(v.second, noise_power, 1, path, true, sum_engine::automatic);
            for (sum_engine engine : engines) {
                EXPECT_TRUE(same_bits(want, bound_of(v.second, noise_power, path, false, engine))) << v.first;
                const mc_outcome got = mc_of(v.second, noise_power, 1, path, false, engine);
                EXPECT_TRUE(same_bits(want_mc.value, got.value)) << v.first;
                EXPECT_EQ(want_mc.out, got.out) << v.first;
                // The plain result is computed again for each engine; gmi_of reseeds the
                // generator, so it starts from the same state each time.
                EXPECT_TRUE(same_gmi(gmi_of(v.second, noise_power, 1, path, true, sum_engine::automatic),
                                     gmi_of(v.second, noise_power, 1, path, false, engine)))
                    << "sorvane_gmi, " << v.first;
            }
        }
}
