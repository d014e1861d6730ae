/*
 * Prepares the engines' inputs in steps that feed one another: the table from the matrices, the
 * packed copy from the table, the index from the packed copy.
 */
#include "bench/indexed_table.h"

#include "kernels/common/steps.h"
#include "noise/noise_source.h"
#include "simd/culling/cull_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

indexed_table::indexed_table(const bench_problem& p, double noise_power)
    : d(derive_used_dimensions(p.dims)), in(p.rows),
      S(build_received_table(in.H.get(), in.X.get(), noise_power, d.L, d.Mp, d.Np), d.L)
{
    packed = new_packed_table(S.get(), d.L, d.Mp, table);
    // Read only after S exists, since making the table normalises in.H.
    const std::vector<double> frame = channel_frame(in.H.get(), d.Mp, d.Np);
    build_cull_index(table, frame.data(), cull_tree_leaf, cull_tree_fan, index);
    n.resize(d.Mp);
    std::srand(noise_seed);
    fill_gauss_noise(n.data(), noise_scale, d.Mp);
    for (const cplx& x : n) {
        n_re.push_back(x.real());
        n_im.push_back(x.imag());
        // Parts 0.3 and -1.2 give N = 1.2.
        N = std::max(N, std::max(std::fabs(x.real()), std::fabs(x.imag())));
    }
}
