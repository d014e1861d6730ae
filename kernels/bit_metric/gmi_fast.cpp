#include "kernels/bit_metric/gmi_fast.h"

#include "core/received_table.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "kernels/bit_metric/gmi_steps.h"
#include "kernels/common/draw_batches.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

const char* const bit_sums_memory = "not enough memory for the label-bit sums";

// G_k = G_k + a_tk for each draw u < count of a batch, in order, with
// a_tk = sum_i (ln s_ui - ln s_uik) over the batch's sums (per draw m + 1
// rows of the given stride: s_u, then s_uk for each bit k); a holds m doubles.
void add_bit_logs(double* G, double* a, int count, const double* sums, std::ptrdiff_t stride, const complex_row_matrix S,
                  const std::complex<double>* n, int L, int Mp, int m, const int* labels)
{
    for (int u = 0; u < count; ++u) {
        const double* sums_u = sums + static_cast<std::ptrdiff_t>(u) * (m + 1) * stride;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * Mp;
        for (int k = 0; k < m; ++k)
            a[k] = 0.0;
        for (int i = 0; i < L; ++i) {
            const double s_i = sums_u[i];
            const double l_i = row_log(s_i, S, i, n_u, L, Mp);
            // Where s_ik is s_i itself (at high SNR, most bits) and not
            // below DBL_MIN, ln s_i - ln s_ik is l_i - l_i = +0: its
            // logarithm is not taken again.
            for (int k = 0; k < m; ++k) {
                const double s_ik = sums_u[(1 + k) * stride + i];
                const double g = s_ik == s_i && s_i >= DBL_MIN
                                     ? 0.0
                                     : l_i - row_log(s_ik, S, i, n_u, L, Mp, {labels, label_bit_mask(k, m)});
                a[k] = a[k] + g;
            }
        }
        for (int k = 0; k < m; ++k)
            G[k] = G[k] + a[k];
    }
}

} // namespace

void plan_gmi(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int D = draws_per_batch(sim_num);
    const int stride = padded_count(dim.L);
    plan_noise_vector(plan, static_cast<std::ptrdiff_t>(D) * dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan_packed_label_bits(plan, dim.L, dim.m);
    plan_split_noise(plan, D, dim.Mp);
    plan.add(row_sums_memory, sizeof(double), {D, dim.m + 1, stride});
    plan.add(row_sums_memory, sizeof(double), {D, stride});
    plan.add(bit_sums_memory, sizeof(double), {2, dim.m});
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double gmi_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, const kernel_dims& k,
                const int* labels, double* per_bit, const fast_options& o)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int L = dim.L;
    const int m = dim.m;
    const int D = draws_per_batch(sim_num);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(static_cast<std::ptrdiff_t>(D) * Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // The skip thresholds hold in round-to-nearest alone (see
    // simd/engine/rounding_mode.h); other modes, a table with a NaN or an infinity, and
    // one candidate (no label bit) are left to the plain kernel's draws, on
    // the same table (so the table is built before the mode is tested).
    if (!rounds_to_nearest() || !table.finite || m == 0) {
        const double result = gmi_plain_draws(S.get(), L, Mp, m, k.T, sim_num, labels, per_bit, o.fill, n.get());
        n.reset();
        S.release();
        return result;
    }
    packed_label_bits label_bits;
    const std::unique_ptr<double[]> packed_bits = new_packed_label_bits(labels, L, m, label_bits);
    const std::unique_ptr<double[]> noise_parts = new_split_noise(D, Mp);
    std::unique_ptr<double[]> sums, floors, G;
    guarded_creation([&] {
        sums.reset(new double[static_cast<std::ptrdiff_t>(D) * (m + 1) * table.stride]);
        floors.reset(new double[static_cast<std::ptrdiff_t>(D) * table.stride]);
    }, row_sums_memory);
    guarded_creation([&] { G.reset(new double[2 * static_cast<std::ptrdiff_t>(m)]()); }, bit_sums_memory);
    double* n_re = noise_parts.get();
    double* n_im = noise_parts.get() + static_cast<std::ptrdiff_t>(D) * Mp;
    const simd_path path = call_path(o.path, L, sim_num);
    const auto row_sums = engines_of(path).rows_gmi;

    // The culling engine where it may be taken, as in mutual_info_fast.
    cull_index index;
    batch_choice choice(o.engine, build_call_index(o.engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_gmi;

    const draw_loop loop = {sim_num, D, L, Mp, o.fill, n.get(), n_re, n_im, gmi_row_sum_work_per_pair(Mp), o.chosen};
    run_draw_batches(
        loop, choice, [](double) {},
        [&](int count, double noise_bound, const cull_sample* sample, cull_stats* stats) {
            return cull_sums(index, table, label_bits, count, n_re, n_im, noise_bound, sums.get(), sample, stats);
        },
        [&](int count) { row_sums(table, label_bits, count, n_re, n_im, sums.get(), floors.get()); },
        [&](int count) {
            add_bit_logs(G.get(), G.get() + m, count, sums.get(), table.stride, S.get(), n.get(), L, Mp, m, labels);
        });
    const double result = gmi_result(G.get(), m, sim_num, L, k.T, per_bit);
    n.reset();
    S.release();
    return result;
}
