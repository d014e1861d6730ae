// Helpers shared by the test programs: bit-pattern comparison, capture of
// standard output, and small matrices.
#pragma once

#include "core/complex_rows.h"
#include "simd/dispatch/simd_path.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/fixtures.h"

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

const double qnan = std::numeric_limits<double>::quiet_NaN();
const double pinf = std::numeric_limits<double>::infinity();

// Every instruction-set path of the fast kernels that this CPU can run.
inline std::vector<simd_path> every_simd_path()
{
    std::vector<simd_path> all;
    for (simd_path p : {simd_path::generic, simd_path::sse2, simd_path::sse2_vexp, simd_path::avx2_fma_vexp})
        if (simd_path_available(p))
            all.push_back(p);
    return all;
}

inline const char* path_name(simd_path p)
{
    switch (p) {
    case simd_path::automatic: return "automatic";
    case simd_path::generic: return "generic";
    case simd_path::sse2: return "sse2";
    case simd_path::sse2_vexp: return "sse2 with exp lanes";
    case simd_path::avx2_fma_vexp: return "avx2 with fma exp lanes";
    }
    return "?";
}
