// Helpers shared by the test programs: bit-pattern comparison, capture of
// standard output, and small matrices.
#pragma once

#include "core/complex_rows.h"
#include "stdout_capture.h"
#include "worked_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <string>
#include <vector>


inline std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline std::string hex_of(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%016llx (%.17g)", static_cast<unsigned long long>(bits_of(x)), x);
    return text;
}

// Exact comparison of two doubles by their bit patterns.
inline ::testing::AssertionResult same_bits(double expected, double actual)
{
    if (bits_of(expected) == bits_of(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << hex_of(expected) << ", got " << hex_of(actual);
}

using cplx = std::complex<double>;

const double qnan = std::numeric_limits<double>::quiet_NaN();
const double pinf = std::numeric_limits<double>::infinity();
using rows_list = std::vector<std::vector<cplx>>;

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

// Unit-energy square QAM points of the given order (4 or 16), in the order
// of their integer coordinates.
inline std::vector<cplx> unit_qam(int order)
{
    const int side = order == 4 ? 2 : 4;
    std::vector<cplx> points;
    double energy = 0.0;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b) {
            points.emplace_back(2.0 * a - (side - 1), 2.0 * b - (side - 1));
            energy += std::norm(points.back());
        }
    const double scale = std::sqrt(energy / points.size());
    for (cplx& p : points)
        p /= scale;
    return points;
}
