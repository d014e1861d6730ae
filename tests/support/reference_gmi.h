// The plain bit-metric kernel on host-style inputs: what a sorvane_gmi call
// with the same arguments must return bit for bit, under the same seeded
// rand().
#pragma once

#include "core/dimensions.h"
#include "tests/support/fixtures.h"
#include "kernels/bit_metric/gmi_plain.h"

#include <cstdlib>
#include <vector>

struct gmi_outcome {
    double gmi;
    std::vector<double> per_bit;
};

// labels empty: candidate i carries label i.
inline gmi_outcome plain_gmi(const rows_list& h, const rows_list& x, double noise_power, int Ns, int sim_num,
                             unsigned seed, std::vector<int> labels = {})
{
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    const entry_dimensions d = derive_entry_dimensions(static_cast<int>(h.size()), static_cast<int>(h[0].size()),
                                                       static_cast<int>(x.size()), Ns);
    const int m = Ns * d.T * d.bits;
    if (labels.empty())
        for (int i = 0; i < candidate_count(m); ++i)
            labels.push_back(i);
    gmi_outcome r;
    r.per_bit.resize(m);
    std::srand(seed);
    r.gmi = gmi_plain(H.get(), X.get(), noise_power, sim_num, {Ns, d.Nr, d.T, d.bits}, labels.data(), r.per_bit.data());
    return r;
}
