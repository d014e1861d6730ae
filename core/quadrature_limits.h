// The sizes of the Gauss-Hermite product rule that a call may ask for, which
// its checks and the rule (noise/gauss_hermite.h) share.
#pragma once

#include <cstdint>

// Q points per real dimension: the rule's Newton iteration holds its full
// precision up to this Q.
constexpr int quadrature_points_max = 150;

// The largest number of product-rule nodes of a call, Q^(2M') <= 2^24.
constexpr std::int64_t quadrature_nodes_max = std::int64_t(1) << 24;

// Q^(2M') for Q >= 1, M' >= 0, or -1 where it passes quadrature_nodes_max.
inline std::int64_t quadrature_node_count(int Q, int Mp)
{
    std::int64_t count = 1;
    for (int r = 0; r < 2 * Mp; ++r) {
        if (count > quadrature_nodes_max / Q)
            return -1;
        count *= Q;
    }
    return count;
}
