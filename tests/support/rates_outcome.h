// What a call of a rates kernel gives, with its per-bit rates held, and the
// test that two such are the same bits, field by field.
#pragma once

#include "kernels/rates/rates.h"
#include "tests/support/support.h"

#include <string>
#include <vector>

struct outcome {
    rates_result r;
    std::vector<double> per_bit;
};

inline void expect_same(const outcome& a, const outcome& b, const std::string& where)
{
    const struct {
        const char* name;
        double rates_result::*field;
    } fields[] = {{"mi", &rates_result::mi},       {"gmi", &rates_result::gmi},
                  {"ngmi", &rates_result::ngmi},   {"bound", &rates_result::bound},
                  {"entropy", &rates_result::entropy}, {"mi_se", &rates_result::mi_se},
                  {"gmi_se", &rates_result::gmi_se}, {"ngmi_se", &rates_result::ngmi_se}};
    for (const auto& f : fields)
        EXPECT_TRUE(same_bits(a.r.*f.field, b.r.*f.field)) << where << ", " << f.name;
    for (std::size_t k = 0; k < a.per_bit.size(); ++k)
        EXPECT_TRUE(same_bits(a.per_bit[k], b.per_bit[k])) << where << ", per_bit " << k;
}
