// The exp lanes against the platform's exp, bit for bit, on every lane path
// this machine's platform computes (the others are reported as skipped), and
// the choice of path in each call.
#include "simd/dispatch/engines.h"
#include "simd/dispatch/simd_path.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if SORVANE_X86_PATHS
namespace {

using exp_lanes = void (*)(const double*, double*, int);

struct tally {
    long compared = 0;
    long differing = 0;
    std::string first;
};

// Compares the lanes with std::exp on x, in chunks; every argument goes
// through every lane position, since the chunks start at every offset. The
// kernels' nonpositive form takes -x in place of every positive x.
void compare(exp_lanes lanes, std::vector<double> x, tally& t, bool nonpositive)
{
    if (nonpositive)
        for (double& v : x)
            v = v > 0.0 ? -v : v;
    std::vector<double> got(x.size());
    const int n = static_cast<int>(x.size() / 4 * 4);
    lanes(x.data(), got.data(), n);
    for (int i = 0; i < n; ++i) {
        const double want = std::exp(x[i]);
        ++t.compared;
        if (std::memcmp(&want, &got[i], sizeof want) != 0 && t.differing++ == 0)
            t.first = "at " + hex_of(x[i]) + ": " + hex_of(got[i]) + " against " + hex_of(want);
    }
}

// At least 10^8 arguments: uniform over [-746, 0], where the kernels take
// exp; a sample of (0, 710]; dense near 0 (-2^-k (1 + u)); around every
// table boundary (x = -m ln 2 / 128 and its neighbours); near -708 and -745;
// and special values, in every lane.
void check_lanes(exp_lanes lanes, bool nonpositive)
{
    tally t;
    std::mt19937_64 gen(20261223);
    std::uniform_real_distribution<double> kernel_range(-746.0, 0.0), positive(0.0, 710.0), unit(0.0, 1.0);
    std::vector<double> x(1 << 20);
    for (int round = 0; round < 96; ++round) {
        for (double& v : x)
            v = kernel_range(gen);
        compare(lanes, x, t, nonpositive);
    }
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            switch (i % 4) {
            case 0: x[i] = positive(gen); break;
            case 1: x[i] = -std::ldexp(1.0 + unit(gen), -static_cast<int>(gen() % 60)); break;
            case 2: x[i] = -708.0 - unit(gen); break;
            default: x[i] = -744.0 - 1.5 * unit(gen); break;
            }
        }
        compare(lanes, x, t, nonpositive);
    }
    x.clear();
    // x = -m ln 2 / 128, where the reduction moves from one table index to
    // the next, for every m down to -746.
    for (int m = 0; m * 0.6931471805599453 / 128.0 < 746.0; ++m) {
        double v = -m * 0.6931471805599453 / 128.0;
        for (int step = 0; step < 4; ++step)
            v = std::nextafter(v, 1.0);
        for (int step = 0; step < 8; ++step) {
            x.push_back(v);
            v = std::nextafter(v, -1.0);
        }
    }
    const double special[] = {0.0, -0.0, pinf, -pinf, qnan, -qnan, 5e-324, -5e-324, 0x1p-54, -0x1p-54,
                              -0x1p-55, 512.0, -512.0, -511.99999999999994, 709.782712893384, -745.1332191019411,
                              -745.1332191019412, -1e308, 1e-310};
    for (double s : special)
        for (int lane = 0; lane < 4; ++lane)
            for (int k = 0; k < 4; ++k)
                x.push_back(k == lane ? s : -1.5);
    compare(lanes, x, t, nonpositive);
    std::printf("%ld arguments, %ld differ\n", t.compared, t.differing);
    EXPECT_GE(t.compared, 100000000L);
    EXPECT_EQ(t.differing, 0) << t.first;
}

// The kernels' minus form, exp(-d) by the main path alone, on d in
// [0, 512): uniform, dense near 0, around every table boundary
// (d = m ln 2 / 128 and its neighbours) and below 512, in every lane.
void check_minus_lanes(exp_lanes lanes)
{
    tally t;
    std::mt19937_64 gen(20261224);
    std::uniform_real_distribution<double> range(0.0, 512.0), unit(0.0, 1.0);
    std::vector<double> d(1 << 20);
    const auto compare_minus = [&] {
        std::vector<double> got(d.size());
        const int n = static_cast<int>(d.size() / 4 * 4);
        lanes(d.data(), got.data(), n);
        for (int i = 0; i < n; ++i) {
            const double want = std::exp(-d[i]);
            ++t.compared;
            if (std::memcmp(&want, &got[i], sizeof want) != 0 && t.differing++ == 0)
                t.first = "at -" + hex_of(d[i]) + ": " + hex_of(got[i]) + " against " + hex_of(want);
        }
    };
    for (int round = 0; round < 16; ++round) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = i % 4 == 0 ? std::ldexp(1.0 + unit(gen), -static_cast<int>(gen() % 1080)) : range(gen);
        compare_minus();
    }
    d.clear();
    for (int m = 0; m * 0.6931471805599453 / 128.0 < 512.0; ++m) {
        double v = m * 0.6931471805599453 / 128.0;
        for (int step = 0; step < 4; ++step)
            v = std::nextafter(v, -1.0);
        for (int step = 0; step < 8; ++step) {
            if (v >= 0.0 && v < 512.0)
                d.push_back(v);
            v = std::nextafter(v, 1.0);
        }
    }
    const double special[] = {0.0, 5e-324, 0x1p-54, 0x1p-55, 0x1p-53, 511.99999999999994, 511.5, 1e-310};
    for (double s : special)
        for (int lane = 0; lane < 4; ++lane)
            for (int k = 0; k < 4; ++k)
                d.push_back(k == lane ? s : 1.5);
    compare_minus();
    std::printf("%ld arguments, %ld differ\n", t.compared, t.differing);
    EXPECT_EQ(t.differing, 0) << t.first;
}

} // namespace
#endif

TEST(ExpLanes, Avx2FmaLanesGiveThePlatformsBits)
{
#if SORVANE_X86_PATHS
    if (!simd_path_available(simd_path::avx2_fma_vexp))
        GTEST_SKIP() << "the platform's exp is not glibc's FMA variant here";
    check_lanes(engines_avx2_fma_vexp.exp, false);
    check_lanes(engines_avx2_fma_vexp.exp_nonpositive, true);
    check_minus_lanes(engines_avx2_fma_vexp.exp_minus);
#else
    GTEST_SKIP() << "no x86 lanes on this CPU";
#endif
}

TEST(ExpLanes, Sse2LanesGiveThePlatformsBits)
{
#if SORVANE_X86_PATHS
    if (!simd_path_available(simd_path::sse2_vexp))
        GTEST_SKIP() << "the platform's exp is not glibc's SSE2 variant here";
    check_lanes(engines_sse2_vexp.exp, false);
    check_lanes(engines_sse2_vexp.exp_nonpositive, true);
    check_minus_lanes(engines_sse2_vexp.exp_minus);
#else
    GTEST_SKIP() << "no x86 lanes on this CPU";
#endif
}

TEST(ExpLanes, ChoiceInEachCall)
{
    // glibc's own variables say what the platform picked: GLIBC_TUNABLES
    // masking AVX2 makes it take the SSE2 variant, and a stand-in exp
    // preloaded by the test is neither.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const char* preload = std::getenv("LD_PRELOAD");
    const bool stand_in = preload != nullptr && std::strstr(preload, "stand_in_exp") != nullptr;
    const bool sse2_forced = tunables != nullptr && std::strstr(tunables, "-AVX2") != nullptr;
    const simd_path big = choose_simd_path(1e9);
    std::printf("chosen for a large call: %s\n", path_name(big));
    // Calls too small to repay the self-check keep the scalar exp.
    EXPECT_TRUE(choose_simd_path(100.0) == simd_path::sse2 || choose_simd_path(100.0) == simd_path::generic);
#if !(SORVANE_X86_PATHS && defined(__GLIBC__))
    (void)stand_in;
    (void)sse2_forced;
    EXPECT_EQ(big, SORVANE_X86_PATHS ? simd_path::sse2 : simd_path::generic);
#else
    // The two exp variants differ on the self-check's arguments, so at
    // most one of them passes it.
    EXPECT_FALSE(simd_path_available(simd_path::avx2_fma_vexp) && simd_path_available(simd_path::sse2_vexp));
    if (stand_in) {
        EXPECT_EQ(big, simd_path::sse2) << "a stand-in exp must fail the self-check";
    } else if (sse2_forced) {
        EXPECT_EQ(big, simd_path::sse2_vexp);
    } else {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
            EXPECT_EQ(big, simd_path::avx2_fma_vexp);
        }
    }
#endif
}
