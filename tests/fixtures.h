// Values worked out by hand and small fixtures, shared by the test programs
// of every platform.
#pragma once

#include "core/complex_rows.h"

#include <cmath>
#include <complex>
#include <vector>

using cplx = std::complex<double>;
using rows_list = std::vector<std::vector<cplx>>;

// The bound for h = 1 and the candidates +1, -1 (L = 2, T = Nr = Ns = 1):
// d_01 = d_10 = 4 / noise_power, so each inner sum is 1 + exp(-2 / noise_power),
// and the result is 1 - kappa - log2(1 + exp(-2 / noise_power)), here
// evaluated in the bound's own order of operations.
inline double antipodal_bound(double noise_power)
{
    const double kappa = 0.4426950408889634;
    const double ln2 = 0.6931471805599453;
    const double inner = 1.0 + std::exp(-0.5 * (4.0 / noise_power));
    const double total = std::log(inner) + std::log(inner);
    return (1.0 - kappa) - ((total / 2.0) / (1.0 * ln2));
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
