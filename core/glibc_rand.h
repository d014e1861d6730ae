// The sequence that glibc's srand(seed) and rand() compute, from a state of
// its own: the Python module draws the plug-ins' noise without the C
// library's one shared generator, on every operating system.
#pragma once

#include <cstdint>

// glibc's RAND_MAX: the draws lie in [0, 2^31 - 1].
constexpr int glibc_rand_max = 2147483647;

// The additive lagged generator r_i = r_{i-31} + r_{i-3} (mod 2^32): the
// last 31 words, r_i kept in word i mod 31, and k = i mod 31 of the next one.
struct glibc_rand_state {
    std::uint32_t r[31];
    int k;
};

// The state after srand(seed): with w the seed as a signed 32-bit word (0
// becomes 1), r_0 = w and r_i = 16807 r_{i-1} mod (2^31 - 1) for i = 1..30
// by Schrage's method; r_31..r_33 = r_0..r_2; r_34..r_343 are drawn and
// dropped.
glibc_rand_state glibc_srand(std::uint32_t seed);

// The next rand(): r_i shifted right by one bit, i = 344, 345, ...
inline int glibc_rand(glibc_rand_state& s)
{
    const int k = s.k;
    s.r[k] = s.r[k] + s.r[k < 3 ? k + 28 : k - 3];
    s.k = k == 30 ? 0 : k + 1;
    return static_cast<int>(s.r[k] >> 1);
}
