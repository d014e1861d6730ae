// Values worked out by hand and small fixtures, shared by the test programs
// of every platform.
#pragma once

#include "core/complex_rows.h"
#include "tests/support/problems.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

// The bound for h = 1 and the candidates +1, -1 (L = 2, T = Nr = Ns = 1):
// d_01 = d_10 = 4 / noise_power, each inner sum is 1 + exp(-2 / noise_power)
// and the result 1 - kappa - log2(1 + exp(-2 / noise_power)), about
// 0.3741865470294 at noise power 1 and 0.5568210700002 at 0.25. The bit
// patterns were worked out once in Python, in the bound's order of operations
// with this platform's exp and log:
//   python3 -c "import math,struct
//   for p in (1.0, 0.25):
//     i = 1 + math.exp(-0.5 * (4 / p)); t = math.log(i) + math.log(i)
//     print(struct.pack('>d', (1 - 0.4426950408889634) - ((t / 2) / (1 * 0.6931471805599453))).hex())"
struct antipodal_case {
    double noise_power;
    unsigned long long bits;
};
const antipodal_case antipodal_bounds[] = {
    {1.0, 0x3fd7f2ac21860e22ull},
    {0.25, 0x3fe1d17a6babfbd0ull},
};

inline double double_of_bits(unsigned long long bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The tabulated bound at noise power 1 or 0.25 (NaN for any other).
inline double antipodal_bound(double noise_power)
{
    for (const antipodal_case& c : antipodal_bounds)
        if (c.noise_power == noise_power)
            return double_of_bits(c.bits);
    return std::nan("");
}

// A complex row matrix holding the given rows (all of equal length).
inline void fill_rows(complex_rows& m, const rows_list& rows)
{
    const int r = static_cast<int>(rows.size());
    const int c = r == 0 ? 0 : static_cast<int>(rows[0].size());
    m.create(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            m.get()[i][j] = rows[i][j];
}

// All 16 two-entry QPSK vectors (+-1 +-i), first entry slowest.
inline rows_list qpsk_pairs()
{
    const cplx q[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    rows_list rows;
    for (cplx a : q)
        for (cplx b : q)
            rows.push_back({a, b});
    return rows;
}
