// The generator of core/glibc_rand.h against the C library's own srand and
// rand, where the C library is glibc.
#include "core/glibc_rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The number of positions where the two sequences differ over `count` draws
// after seeding both with `seed`.
long long differences(std::uint32_t seed, long long count)
{
    std::srand(seed);
    glibc_rand_state s = glibc_srand(seed);
    long long wrong = 0;
    for (long long k = 0; k < count; ++k)
        wrong += glibc_rand(s) != std::rand();
    return wrong;
}

} // namespace

#if defined(__GLIBC__)
TEST(GlibcRand, EqualsTheCLibraryOnLongRunsFromEdgeSeeds)
{
    EXPECT_EQ(RAND_MAX, glibc_rand_max);
    // 0 and 1 give the same state; 2^31 - 1 and 2^31 are the last positive
    // and the most negative signed word; 2^32 - 1 is -1.
    for (std::uint32_t seed : {0u, 1u, 2u, 7u, 127773u, 20261223u, 2147483647u, 2147483648u,
                               3000000000u, 4294967295u})
        EXPECT_EQ(differences(seed, 2000000), 0) << "seed " << seed;
}

TEST(GlibcRand, EqualsTheCLibraryFromManySeeds)
{
    // 2000 seeds spread over the 32-bit range by an odd stride.
    std::uint32_t seed = 12345;
    for (int n = 0; n < 2000; ++n, seed += 2654435761u)
        ASSERT_EQ(differences(seed, 1000), 0) << "seed " << seed;
}
#endif

TEST(GlibcRand, FirstDrawsOfSeedOne)
{
    // The first values of glibc's rand() after srand(1), as every glibc
    // prints them: an anchor that holds on any C library.
    glibc_rand_state s = glibc_srand(1);
    const int expected[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    for (int e : expected)
        EXPECT_EQ(glibc_rand(s), e);
}
