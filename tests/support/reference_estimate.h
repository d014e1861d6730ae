// The plain Monte Carlo kernel on host-style inputs: what a plug-in call with
// the same arguments must return bit for bit, under the same seeded rand().
#pragma once

#include "core/dimensions.h"
#include "tests/support/fixtures.h"
#include "kernels/monte_carlo/mutual_info_plain.h"

#include <cstdlib>

inline double plain_estimate(const rows_list& h, const rows_list& x, double noise_power, int Ns, int sim_num,
                             unsigned seed)
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const entry_dimensions d = derive_entry_dimensions(static_cast<int>(h.size()), static_cast<int>(h[0].size()),
                                                       static_cast<int>(x.size()), Ns);
    std::srand(seed);
    return mutual_info_plain(H.get(), X.get(), noise_power, sim_num, {Ns, d.Nr, d.T, d.bits});
}
