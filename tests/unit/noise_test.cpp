#include "noise/noise_source.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdlib>

namespace {

// A draw source that hands out a fixed list of values and counts them.
struct scripted {
    std::vector<int> values;
    std::size_t used = 0;
    int operator()() { return values.at(used++); }
};

const double scale = 0.7071067811865476;

} // namespace

TEST(NoiseSource, ScriptedDraws)
{
    const struct {
        const char* name;
        int bound;
        std::vector<int> draws;
        double re, im;      // the values the draws give, to within tol
        double tol;
        std::size_t used;
    } cases[] = {
        {"1,0: theta = 0", 32767, {1, 0}, 3.2244654117, 0.0, 1e-10, 2},
        {"1,32767: theta short of 2 pi", 32767, {1, 32767}, 3.2244654117, -9.7376146e-7, 1e-10, 2},
        {"32767 first: u1 = 1 gives zero", 32767, {32767, 12345}, 0.0, 0.0, 0.0, 2},
        {"0,5,0,7: u1 drawn again twice", 32767, {0, 5, 0, 7}, 2.9071049643, 0.0027872378, 1e-10, 4},
        {"Linux bound, draw 1: largest modulus", 2147483647, {1, 0}, 4.635467894, 0.0, 1e-9, 2},
        {"Linux bound, 2147483584 gives u1 = 1", 2147483647, {2147483584, 77}, 0.0, 0.0, 0.0, 2},
        {"Linux bound, 2147483647 gives u1 = 1", 2147483647, {2147483647, 77}, 0.0, 0.0, 0.0, 2},
    };
    for (const auto& c : cases) {
        scripted draw{c.draws};
        cplx out[2] = {{9.0, 9.0}, {9.0, 9.0}};
        fill_gauss_noise_from(draw, c.bound, out, scale, 1);
        EXPECT_NEAR(out[0].real(), c.re, c.tol) << c.name;
        EXPECT_NEAR(out[0].imag(), c.im, c.tol) << c.name;
        EXPECT_EQ(draw.used, c.used) << c.name;
        EXPECT_TRUE(same_bits(9.0, out[1].real())) << c.name << ": wrote past count";
    }
}

TEST(NoiseSource, SinglePrecisionQuotientAndExactZeros)
{
    // theta falls 3.0199e-7 short of 2 pi: sin theta is -3.0199e-7, not ~1e-16.
    scripted full_turn{{1, 32767}};
    cplx turn[1];
    fill_gauss_noise_from(full_turn, 32767, turn, scale, 1);
    EXPECT_NEAR(turn[0].imag(), -9.7376146e-7, 1e-14);

    // The quotient 1/32767 formed in double would give 3.2244654116...
    scripted draw{{1, 0}};
    cplx out[1];
    fill_gauss_noise_from(draw, 32767, out, scale, 1);
    const double from_double = std::sqrt(std::log(1.0 / 32767.0) * -2.0) * scale;
    EXPECT_NEAR(from_double, 3.2244654116, 1e-10);
    EXPECT_NE(bits_of(out[0].real()), bits_of(from_double));

    // u2 = 0 gives a purely real sample; u2 is not drawn again.
    for (int d : {1, 2, 1000, 32766}) {
        scripted z{{d, 0}};
        fill_gauss_noise_from(z, 32767, out, scale, 1);
        EXPECT_EQ(out[0].imag(), 0.0) << d;
        EXPECT_GT(out[0].real(), 0.0) << d;
    }
    // On Linux the first draw below the u = 1 range is not zero.
    scripted below{{2147483583, 0}};
    fill_gauss_noise_from(below, 2147483647, out, scale, 1);
    EXPECT_GT(out[0].real(), 0.0);
}

TEST(NoiseSource, VectorUsesTwoValuesPerElementInOrder)
{
    scripted draw{{11, 22, 33, 44, 55, 66}};
    cplx out[3];
    fill_gauss_noise_from(draw, 32767, out, scale, 3);
    EXPECT_EQ(draw.used, 6u);
    for (int i = 0; i < 3; ++i) {
        scripted one{{draw.values[2 * i], draw.values[2 * i + 1]}};
        cplx alone[1];
        fill_gauss_noise_from(one, 32767, alone, scale, 1);
        EXPECT_TRUE(same_bits(alone[0].real(), out[i].real())) << i;
        EXPECT_TRUE(same_bits(alone[0].imag(), out[i].imag())) << i;
    }
    for (int count : {0, -3}) {
        scripted none{{}};
        fill_gauss_noise_from(none, 32767, out, scale, count);
        EXPECT_EQ(none.used, 0u);
    }
}

TEST(NoiseSource, PlatformGeneratorNeverExceedsTheLargestModulus)
{
    // The platform generator: moduli within 4.635467894 and E|n|^2 near 1.
    std::srand(12345);
    std::vector<cplx> n(200000);
    fill_gauss_noise(n.data(), scale, static_cast<int>(n.size()));
    double energy = 0.0;
    for (const cplx& v : n) {
        EXPECT_LE(std::abs(v), 4.6354678945);
        energy += std::norm(v);
    }
    EXPECT_NEAR(energy / n.size(), 1.0, 0.01);
    // count <= 0 consumes nothing from the platform generator either.
    std::srand(99);
    const int first = std::rand();
    std::srand(99);
    fill_gauss_noise(n.data(), scale, 0);
    EXPECT_EQ(std::rand(), first);
}
