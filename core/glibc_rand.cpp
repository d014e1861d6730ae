#include "glibc_rand.h"

glibc_rand_state glibc_srand(std::uint32_t seed)
{
    glibc_rand_state s;
    // The seed's bits as a two's-complement word, without the
    // implementation-defined conversion.
    std::int32_t word = seed == 0 ? 1
                        : seed < 0x80000000u ? static_cast<std::int32_t>(seed)
                                             : -static_cast<std::int32_t>(~seed) - 1;
    s.r[0] = static_cast<std::uint32_t>(word);
    for (int i = 1; i < 31; ++i) {
        // Schrage: 16807 w mod (2^31 - 1) with no product beyond 32 bits;
        // the division and remainder truncate toward zero, as glibc's do on
        // a negative first word.
        const std::int32_t hi = word / 127773;
        const std::int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        s.r[i] = static_cast<std::uint32_t>(word);
    }
    // r_31..r_33 are r_0..r_2, already in words 0..2: the next word is r_34.
    s.k = 34 % 31;
    for (int i = 34; i < 344; ++i)
        glibc_rand(s);
    return s;
}
