// The constants of the exp algorithm of glibc 2.28 and newer, which is that
// of ARM's optimized-routines (MIT licence, Copyright (c) 2018 Arm Ltd):
// exp(x) = 2^(k/128) exp(r), k = round(128 x / ln 2),
// r = x - k ln 2 / 128 with ln 2 / 128 in two parts, exp(r) by a degree-5
// polynomial, 2^(k/128) from exp_table. Our lanes reproduce the platform's
// variants of it operation for operation.
#pragma once

#include <cstdint>

namespace exp_algorithm {
constexpr double inv_ln2_n = 0x1.71547652b82fep7;     // 128 / ln 2
constexpr double neg_ln2_hi_n = -0x1.62e42fefa0000p-8; // -(ln 2 / 128), high part
constexpr double neg_ln2_lo_n = -0x1.cf79abc9e3b3ap-47;
constexpr double shift = 0x1.8p52;                     // rounds 128 x / ln 2 to an integer
constexpr double c2 = 0x1.ffffffffffdbdp-2;
constexpr double c3 = 0x1.555555555543cp-3;
constexpr double c4 = 0x1.55555cf172b91p-5;
constexpr double c5 = 0x1.1111167a4d017p-7;
// The main path takes 2^-54 <= |x| < main_path_bound = 2^9 (the engines
// test their arguments against it to take the main path alone): the top 12
// bits of |x| minus main_low, as an unsigned number, below main_span. Every
// other lane (tiny, large, infinite or NaN, and so every result that is
// subnormal or 0) is left to the platform's scalar exp.
constexpr double main_path_bound = 512.0;
constexpr std::uint64_t main_low = 0x3c9;
constexpr std::uint64_t main_span = 0x3f;
static_assert(main_low + main_span == 0x3ff + 9 && main_path_bound == 0x1p9, "the main path ends at 2^9");
} // namespace exp_algorithm
