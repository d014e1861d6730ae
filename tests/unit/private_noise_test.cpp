// The noise drawn from a private generator state against the C library's
// rand() seeded the same way.
#include "noise/noise_source.h"
#include "noise/private_noise.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__GLIBC__)
TEST(PrivateNoise, EqualsThePlatformFillAfterTheSameSeed)
{
    for (unsigned seed : {0u, 5u, 4294967295u}) {
        // Counts of 1 and 3 split the draws across fills as a kernel does.
        std::vector<std::complex<double>> a(4000), b(4000);
        std::srand(seed);
        for (int i = 0; i < 4000; i += 4) {
            fill_gauss_noise(&a[i], 0.5, 1);
            fill_gauss_noise(&a[i + 1], 0.5, 3);
        }
        glibc_rand_state s = glibc_srand(seed);
        private_noise_scope scope(s);
        for (int i = 0; i < 4000; i += 4) {
            fill_gauss_noise_private(&b[i], 0.5, 1);
            fill_gauss_noise_private(&b[i + 1], 0.5, 3);
        }
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]), 0) << "seed " << seed;
    }
}
#endif

TEST(PrivateNoise, ScopesNestAndCloseOnTheirThread)
{
    glibc_rand_state outer = glibc_srand(3);
    glibc_rand_state inner = glibc_srand(3);
    std::complex<double> x, y, z;
    {
        private_noise_scope s1(outer);
        {
            private_noise_scope s2(inner);
            fill_gauss_noise_private(&x, 1.0, 1);
        }
        // The outer state has not moved: it gives the inner one's first sample.
        fill_gauss_noise_private(&y, 1.0, 1);
    }
    EXPECT_EQ(x, y);
    EXPECT_THROW(fill_gauss_noise_private(&z, 1.0, 1), std::runtime_error);
}
