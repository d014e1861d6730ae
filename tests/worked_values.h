// Values worked out by hand, shared by the test programs of every platform.
#pragma once

#include <cmath>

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

