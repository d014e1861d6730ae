// Four lanes in plain doubles, for CPUs without the x86 vector units: each
// lane performs exactly the scalar sequence of operations (a compiler that
// vectorises these loops keeps every lane's operations as they are).
// Internal linkage keeps these copies to the files that include them.
#pragma once

#include <cstdint>
#include <cstring>

namespace {
struct generic_lanes {
    struct reg {
        double v[4];
    };
    static constexpr int width = 4;
    static constexpr int all_lanes = 0xf;
    static reg zero() { return {{0.0, 0.0, 0.0, 0.0}}; }
    static reg set1(double x) { return {{x, x, x, x}}; }
    static reg load(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static void store(double* p, reg a)
    {
        for (int k = 0; k < 4; ++k)
            p[k] = a.v[k];
    }
    static reg add(reg a, reg b)
    {
        for (int k = 0; k < 4; ++k)
            a.v[k] = a.v[k] + b.v[k];
        return a;
    }
    static reg sub(reg a, reg b)
    {
        for (int k = 0; k < 4; ++k)
            a.v[k] = a.v[k] - b.v[k];
        return a;
    }
    static reg mul(reg a, reg b)
    {
        for (int k = 0; k < 4; ++k)
            a.v[k] = a.v[k] * b.v[k];
        return a;
    }
    static reg neg(reg a)
    {
        for (int k = 0; k < 4; ++k)
            a.v[k] = -a.v[k];
        return a;
    }
    // Lanes where a > b (1.0, else 0.0); false for NaN.
    static reg above(reg a, reg b)
    {
        reg m;
        for (int k = 0; k < 4; ++k)
            m.v[k] = a.v[k] > b.v[k] ? 1.0 : 0.0;
        return m;
    }
    static int mask(reg m)
    {
        int bits = 0;
        for (int k = 0; k < 4; ++k)
            if (m.v[k] != 0.0)
                bits |= 1 << k;
        return bits;
    }
    static reg max(reg a, reg b)
    {
        for (int k = 0; k < 4; ++k)
            a.v[k] = a.v[k] > b.v[k] ? a.v[k] : b.v[k];
        return a;
    }
    // The biased exponent field of each lane, as a double.
    static reg exponent_field(reg s)
    {
        for (int k = 0; k < 4; ++k) {
            std::uint64_t bits;
            std::memcpy(&bits, &s.v[k], sizeof bits);
            s.v[k] = static_cast<double>((bits >> 52) & 0x7ff);
        }
        return s;
    }
    // b in the lanes that m sets, a in the others.
    static reg blend(reg a, reg b, reg m)
    {
        for (int k = 0; k < 4; ++k)
            if (m.v[k] != 0.0)
                a.v[k] = b.v[k];
        return a;
    }
    // The 4 x 4 matrix with rows a, b, c, d replaced by its transpose.
    static void transpose(reg& a, reg& b, reg& c, reg& d)
    {
        reg* rows[4] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                const double t = rows[i]->v[j];
                rows[i]->v[j] = rows[j]->v[i];
                rows[j]->v[i] = t;
            }
    }
};
} // namespace
