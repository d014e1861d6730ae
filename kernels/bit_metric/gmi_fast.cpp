#include "kernels/bit_metric/gmi_fast.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "kernels/bit_metric/gmi_steps.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

const char* const split_noise_memory = "not enough memory for the split noise vector";
const char* const row_sums_memory = "not enough memory for the row sums";
const char* const bit_sums_memory = "not enough memory for the label-bit sums";

} // namespace

void plan_gmi(memory_plan& plan, int sim_num, int Ns, int Nr, int T, int bits, sum_engine engine)
{
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int D = draws_per_batch(sim_num);
    const int m = dim.Np * bits;
    const int Lp = padded_count(dim.L);
    plan_noise_vector(plan, static_cast<std::ptrdiff_t>(D) * dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan_packed_label_bits(plan, dim.L, m);
    plan.add(split_noise_memory, sizeof(double), {2, D, dim.Mp});
    plan.add(row_sums_memory, sizeof(double), {D, m + 1, Lp});
    plan.add(row_sums_memory, sizeof(double), {D, Lp});
    plan.add(bit_sums_memory, sizeof(double), {2, m});
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double gmi_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, int Ns, int Nr,
                int T, int bits, const int* labels, double* per_bit, simd_path path, noise_fill fill,
                sum_engine engine, sum_engine* chosen)
{
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int Mp = dim.Mp;
    const int L = dim.L;
    const int m = dim.Np * bits;
    // The draws are made and summed in the order t = 1, 2, ... as one at a
    // time.
    const int D = draws_per_batch(sim_num);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(static_cast<std::ptrdiff_t>(D) * Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // The skip thresholds hold in round-to-nearest alone (see
    // rounding_mode.h); other modes, a table with a NaN or an infinity, and
    // one candidate (no label bit) are left to the plain kernel, on the same
    // table.
    if (!rounds_to_nearest() || !table.finite || m == 0) {
        const double result = gmi_plain_draws(S.get(), L, Mp, m, T, sim_num, labels, per_bit, fill, n.get());
        n.reset();
        S.release();
        return result;
    }
    packed_label_bits label_bits;
    const std::unique_ptr<double[]> packed_bits = new_packed_label_bits(labels, L, m, label_bits);
    std::unique_ptr<double[]> noise_parts, sums, floors, G;
    guarded_creation([&] { noise_parts.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * Mp]); },
                     split_noise_memory);
    guarded_creation([&] {
        sums.reset(new double[static_cast<std::ptrdiff_t>(D) * (m + 1) * table.stride]);
        floors.reset(new double[static_cast<std::ptrdiff_t>(D) * table.stride]);
    }, row_sums_memory);
    guarded_creation([&] { G.reset(new double[2 * static_cast<std::ptrdiff_t>(m)]()); }, bit_sums_memory);
    double* a = G.get() + m;
    double* n_re = noise_parts.get();
    double* n_im = noise_parts.get() + static_cast<std::ptrdiff_t>(D) * Mp;
    if (path == simd_path::automatic)
        path = choose_simd_path(static_cast<double>(L) * L * (sim_num > 0 ? sim_num : 0));
    const auto row_sums = engines_of(path).rows_gmi;
    const std::ptrdiff_t Lp = table.stride;

    // The culling engine where it may be taken, as in mutual_info_fast.
    cull_index index;
    batch_choice choice(engine, build_call_index(engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_gmi;

    for (int t0 = 1; t0 <= sim_num; t0 += D) {
        const int count = sim_num - t0 + 1 < D ? sim_num - t0 + 1 : D;
        for (int u = 0; u < count; ++u) {
            std::complex<double>* n_u = n.get() + static_cast<std::ptrdiff_t>(u) * Mp;
            fill(n_u, noise_scale, Mp);
            noise_energy(n_u, Mp);
            for (int k = 0; k < Mp; ++k) {
                n_re[u * Mp + k] = n_u[k].real();
                n_im[u * Mp + k] = n_u[k].imag();
            }
        }
        const double N = largest_noise_part(n_re, n_im, static_cast<std::ptrdiff_t>(count) * Mp);
        const bool culls = choice.culls(N, L, count, gmi_row_sum_work_per_pair(Mp),
                                        [&](const cull_sample& sample, cull_stats& stats) {
                                            return cull_sums(index, table, label_bits, count, n_re, n_im, N,
                                                             sums.get(), &sample, &stats);
                                        });
        if (chosen != nullptr && t0 == 1)
            *chosen = culls ? sum_engine::culling : sum_engine::row_sums;
        if (culls)
            cull_sums(index, table, label_bits, count, n_re, n_im, N, sums.get(), nullptr, nullptr);
        else
            row_sums(table, label_bits, count, n_re, n_im, sums.get(), floors.get());
        for (int u = 0; u < count; ++u) {
            const double* sums_u = sums.get() + static_cast<std::ptrdiff_t>(u) * (m + 1) * Lp;
            const std::complex<double>* n_u = n.get() + static_cast<std::ptrdiff_t>(u) * Mp;
            for (int k = 0; k < m; ++k)
                a[k] = 0.0;
            for (int i = 0; i < L; ++i) {
                const double s_i = sums_u[i];
                const double l_i = row_log(s_i, S.get(), i, n_u, L, Mp);
                // Where s_ik is s_i itself (at high SNR, most bits) and not
                // below DBL_MIN, ln s_i - ln s_ik is l_i - l_i = +0: its
                // logarithm is not taken again.
                for (int k = 0; k < m; ++k) {
                    const double s_ik = sums_u[(1 + k) * Lp + i];
                    const double g = s_ik == s_i && s_i >= DBL_MIN
                                         ? 0.0
                                         : l_i - bit_log(s_ik, S.get(), i, n_u, L, Mp, labels, label_bit_mask(k, m));
                    a[k] = a[k] + g;
                }
            }
            for (int k = 0; k < m; ++k)
                G[k] = G[k] + a[k];
        }
    }
    const double result = gmi_result(G.get(), m, sim_num, L, T, per_bit);
    n.reset();
    S.release();
    return result;
}
