// The plug-ins call exp and log through their GLIBC_2.2.5 entry points (so
// that they load on glibc 2.17); here those give, bit for bit, what the
// current entry points give, over the arguments the kernels pass: exp of
// [-750, 10] (subnormal results, underflow to 0 and overflow included) and log
// of (0, inf], with the special values.
#include "tests/support/support.h"

#include <cstdint>
#include <random>

extern "C" double exp_2_2_5(double);
extern "C" double exp_2_29(double);
extern "C" double log_2_2_5(double);
extern "C" double log_2_29(double);
__asm__(".symver exp_2_2_5, exp@GLIBC_2.2.5");
__asm__(".symver exp_2_29, exp@GLIBC_2.29");
__asm__(".symver log_2_2_5, log@GLIBC_2.2.5");
__asm__(".symver log_2_29, log@GLIBC_2.29");

namespace {

struct tally {
    long compared = 0;
    long differing = 0;
    std::string first;
};

template <class Old, class New>
void compare(tally& t, double x, Old old_f, New new_f)
{
    const double a = old_f(x), b = new_f(x);
    ++t.compared;
    if (bits_of(a) != bits_of(b)) {
        if (t.differing++ == 0)
            t.first = "at " + hex_of(x) + ": " + hex_of(a) + " against " + hex_of(b);
    }
}

} // namespace

TEST(OldEntryPoints, ExpGivesTheSameBits)
{
    tally t;
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> kernel_range(-750.0, 10.0);
    for (int n = 0; n < 3000000; ++n)
        compare(t, kernel_range(gen), exp_2_2_5, exp_2_29);
    // Near 0 (where the kernels' nearest competitors sit), around the
    // subnormal band from -708.4 to -745.2, and around overflow at 709.8.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 500000; ++n) {
        compare(t, -std::ldexp(unit(gen), -static_cast<int>(gen() % 60)), exp_2_2_5, exp_2_29);
        compare(t, -708.0 - 37.5 * unit(gen), exp_2_2_5, exp_2_29);
        compare(t, 709.0 + 1.0 * unit(gen), exp_2_2_5, exp_2_29);
    }
    for (double x : {0.0, -0.0, pinf, -pinf, qnan, -qnan, 1e-320, -1e-320, 5e-324, -745.1332191019411,
                     -745.1332191019412, -708.3964185322641, 709.782712893384, 709.7827128933841, -1e308})
        compare(t, x, exp_2_2_5, exp_2_29);
    std::printf("exp: %ld arguments, %ld differ\n", t.compared, t.differing);
    EXPECT_EQ(t.differing, 0) << t.first;
}

TEST(OldEntryPoints, LogGivesTheSameBits)
{
    tally t;
    std::mt19937_64 gen(23);
    // Every positive finite double is a bit pattern from 1 to 0x7fefffffffffffff:
    // uniform over patterns covers every binade, the subnormals included.
    std::uniform_int_distribution<std::uint64_t> pattern(1, 0x7fefffffffffffffull);
    for (int n = 0; n < 3000000; ++n)
        compare(t, double_of_bits(pattern(gen)), log_2_2_5, log_2_29);
    // Row sums from 1 to L (the bound) and near 1.
    std::uniform_real_distribution<double> sums(1.0, 65536.0), near_one(0.999, 1.001);
    for (int n = 0; n < 500000; ++n) {
        compare(t, sums(gen), log_2_2_5, log_2_29);
        compare(t, near_one(gen), log_2_2_5, log_2_29);
    }
    for (double x : {0.0, -0.0, pinf, qnan, 1.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308})
        compare(t, x, log_2_2_5, log_2_29);
    std::printf("log: %ld arguments, %ld differ\n", t.compared, t.differing);
    EXPECT_EQ(t.differing, 0) << t.first;
}
