#include "bench/sampled_rows.h"

#include "bench/indexed_table.h"
#include "bench/timing.h"
#include "kernels/common/steps.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/engines.h"

#include <cmath>
#include <cstring>

namespace {

// The plain kernels' row sums of rows [i0, i0 + n) of the table:
//   Monte Carlo, one draw n: s_i = sum_j exp(-pair_distance(S_i, S_j, n)),
//   bound: s_i = sum_j exp(-0.5 d_ij), d_ij = sum_k (di*di + dr*dr),
// in increasing j from +0, as the plain kernels add them.
void plain_row_sums(const complex_row_matrix S, int L, int Mp, const cplx* noise, int i0, int n, double* out)
{
    for (int i = i0; i < i0 + n && i < L; ++i) {
        double s = 0.0;
        for (int j = 0; j < L; ++j) {
            if (noise != nullptr) {
                s = s + std::exp(-pair_distance(S[i], S[j], noise, Mp));
                continue;
            }
            double d = 0.0;
            for (int k = 0; k < Mp; ++k) {
                const double dr = S[i][k].real() - S[j][k].real();
                const double di = S[i][k].imag() - S[j][k].imag();
                d = d + (di * di + dr * dr);
            }
            s = s + std::exp(-0.5 * d);
        }
        out[i - i0] = s;
    }
}

} // namespace

sampled_plain plain_on_sampled_rows(const bench_problem& p, double noise_power, bool mc, simd_path path)
{
    const indexed_table t(p, noise_power);
    const used_dimensions& d = t.d;
    // Lane groups of consecutive rows (eight for the bound, four for one
    // draw), every 1,024th row starting one.
    const int lanes = mc ? cull_lanes_for_draws(1) : 8;
    const cull_sample sample = {1024 / lanes, HUGE_VAL};
    std::vector<double> sums(t.table.stride, -1.0);
    if (mc)
        engines_of(path).cull_mc(t.index, t.table, 1, t.n_re.data(), t.n_im.data(), t.N, sums.data(), &sample,
                                 nullptr);
    else
        engines_of(path).cull_bound(t.index, t.table, sums.data(), &sample, nullptr);
    std::vector<double> want(lanes);
    sampled_plain r = {0.0, true};
    int rows = 0;
    const auto t0 = clock_type::now();
    for (int i0 = 0; i0 < d.L; i0 += 1024) {
        plain_row_sums(t.S.get(), d.L, d.Mp, mc ? t.n.data() : nullptr, i0, lanes, want.data());
        for (int k = 0; k < lanes && i0 + k < d.L; ++k) {
            r.identical = r.identical && std::memcmp(&want[k], &sums[i0 + k], sizeof(double)) == 0;
            ++rows;
        }
    }
    r.seconds = seconds_between(t0, clock_type::now()) * d.L / rows;
    return r;
}
