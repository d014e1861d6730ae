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

// a_uk = sum_i (ln s_ui - ln s_uik) for each draw u < count of a batch, over
// its sums (per draw m + 1 rows of the given stride: s_u, then s_uk for each
// bit k), into a[u * m + k].
void draw_bit_logs(double* a, int count, const double* sums, std::ptrdiff_t stride, const complex_row_matrix S,
                   const std::complex<double>* n, int L, int Mp, int m, const int* labels)
{
    for (int u = 0; u < count; ++u) {
        const double* sums_u = sums + static_cast<std::ptrdiff_t>(u) * (m + 1) * stride;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * Mp;
        double* a_u = a + static_cast<std::ptrdiff_t>(u) * m;
        for (int k = 0; k < m; ++k)
            a_u[k] = 0.0;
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
                a_u[k] = a_u[k] + g;
            }
        }
    }
}

// One worker's space: its batch space, the label-bit sums of D draws and
// their argument floors.
struct gmi_worker {
    batch_space space;
    std::unique_ptr<double[]> sums;
    std::unique_ptr<double[]> floors;
};

// The spaces of `workers` workers for batches of D draws, created in
// guarded regions.
std::unique_ptr<gmi_worker[]> new_crew(int workers, int D, int Mp, int m, std::ptrdiff_t stride)
{
    std::unique_ptr<gmi_worker[]> crew;
    guarded_creation([&] { crew.reset(new gmi_worker[workers]); }, row_sums_memory);
    for (int w = 0; w < workers; ++w) {
        create_batch_space(crew[w].space, D, Mp);
        guarded_creation([&] {
            crew[w].sums.reset(new double[static_cast<std::ptrdiff_t>(D) * (m + 1) * stride]);
            crew[w].floors.reset(new double[static_cast<std::ptrdiff_t>(D) * stride]);
        }, row_sums_memory);
    }
    return crew;
}

} // namespace

void plan_gmi(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine, int workers)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int D = draws_per_batch(sim_num);
    const int stride = padded_count(dim.L);
    const int chunk = draws_per_chunk(sim_num, D, dim.L, dim.Mp, workers);
    plan_chunk_noise(plan, chunk, dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan_packed_label_bits(plan, dim.L, dim.m);
    for (int w = 0; w < workers; ++w) {
        plan_batch_space(plan, D, dim.Mp);
        plan.add(row_sums_memory, sizeof(double), {D, dim.m + 1, stride});
        plan.add(row_sums_memory, sizeof(double), {D, stride});
    }
    plan.add(bit_sums_memory, sizeof(double), {dim.m + chunk * static_cast<std::ptrdiff_t>(dim.m)});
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
    const int workers = o.pool == nullptr ? 1 : o.pool->size();
    const int chunk = draws_per_chunk(sim_num, D, L, Mp, workers);
    std::unique_ptr<std::complex<double>[]> n = new_chunk_noise(chunk, Mp);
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
    const std::unique_ptr<gmi_worker[]> crew = new_crew(workers, D, Mp, m, table.stride);
    // G holds the m sums G_k, then the chunk's values a_uk.
    std::unique_ptr<double[]> G;
    guarded_creation([&] { G.reset(new double[m + static_cast<std::ptrdiff_t>(chunk) * m]()); }, bit_sums_memory);
    double* const a = G.get() + m;
    const simd_path path = call_path(o.path, L, sim_num);
    const auto row_sums = engines_of(path).rows_gmi;

    // The culling engine where it may be taken, as in mutual_info_fast.
    cull_index index;
    const batch_choice choice(o.engine, build_call_index(o.engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_gmi;
    give_choice(crew.get(), workers, choice);

    const double work_per_pair = gmi_row_sum_work_per_pair(Mp);
    const draw_run run = {sim_num, D, chunk, Mp, static_cast<double>(L) * L, o.fill, o.pool, o.cancel};
    const auto batch = [&](int w, int u0, int count) {
        gmi_worker& W = crew[w];
        const std::complex<double>* n_u0 = n.get() + static_cast<std::ptrdiff_t>(u0) * Mp;
        return sum_batch(
            W.space, n_u0, count, L, Mp, work_per_pair,
            [&](int c, double noise_bound, const cull_sample* sample, cull_stats* stats) {
                return cull_sums(index, table, label_bits, c, W.space.n_re, W.space.n_im, noise_bound, W.sums.get(),
                                 sample, stats);
            },
            [&](int c) { row_sums(table, label_bits, c, W.space.n_re, W.space.n_im, W.sums.get(), W.floors.get()); },
            [&](int c) {
                draw_bit_logs(a + static_cast<std::ptrdiff_t>(u0) * m, c, W.sums.get(), table.stride, S.get(), n_u0,
                              L, Mp, m, labels);
            });
    };
    run_draws(
        run, n.get(), [](int, double, double) {}, batch,
        [&](bool first_culls) { settle_choice(crew.get(), workers, first_culls, o.chosen); },
        [&](int count) {
            for (std::ptrdiff_t u = 0; u < count; ++u)
                for (int k = 0; k < m; ++k)
                    G[k] = G[k] + a[u * m + k];
        });
    const double result = gmi_result(G.get(), m, sim_num, L, k.T, per_bit);
    n.reset();
    S.release();
    return result;
}
