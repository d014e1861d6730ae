#include "kernels/monte_carlo/mutual_info_fast.h"

#include "core/received_table.h"
#include "kernels/common/draw_batches.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cstddef>
#include <memory>

namespace {

// a_u = sum_i ln s_ui for each draw u < count of a batch, over its row sums
// s_u (stride), into a[u].
void draw_logs(double* a, int count, const double* sums, std::ptrdiff_t stride, const complex_row_matrix S,
               const std::complex<double>* n, int L, int Mp)
{
    for (int u = 0; u < count; ++u) {
        const double* sums_u = sums + static_cast<std::ptrdiff_t>(u) * stride;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * Mp;
        double a_t = 0.0;
        for (int i = 0; i < L; ++i)
            a_t = a_t + row_log(sums_u[i], S, i, n_u, L, Mp);
        a[u] = a_t;
    }
}

// One worker's space: its batch space, and the row sums of D draws with
// their argument floors.
struct mi_worker {
    batch_space space;
    std::unique_ptr<double[]> sums;
};

// The spaces of `workers` workers for batches of D draws, created in
// guarded regions.
std::unique_ptr<mi_worker[]> new_crew(int workers, int D, int Mp, std::ptrdiff_t stride)
{
    std::unique_ptr<mi_worker[]> crew;
    guarded_creation([&] { crew.reset(new mi_worker[workers]); }, row_sums_memory);
    for (int w = 0; w < workers; ++w) {
        create_batch_space(crew[w].space, D, Mp);
        guarded_creation([&] { crew[w].sums.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * stride]); },
                         row_sums_memory);
    }
    return crew;
}

} // namespace

void plan_mutual_info(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine, int workers)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int D = draws_per_batch(sim_num);
    const int chunk = draws_per_chunk(sim_num, D, dim.L, dim.Mp, workers);
    plan_chunk_noise(plan, chunk, dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan.add(row_sums_memory, sizeof(double), {chunk});
    for (int w = 0; w < workers; ++w) {
        plan_batch_space(plan, D, dim.Mp);
        plan.add(row_sums_memory, sizeof(double), {2, D, padded_count(dim.L)});
    }
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double mutual_info_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                        const kernel_dims& k, const fast_options& o)
{
    // The plain kernel builds its own table: another rounding mode leaves
    // before any is built.
    if (!rounds_to_nearest())
        return mutual_info_plain(H, X, noise_power, sim_num, k, o.fill);
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int L = dim.L;
    const int D = draws_per_batch(sim_num);
    const int workers = o.pool == nullptr ? 1 : o.pool->size();
    const int chunk = draws_per_chunk(sim_num, D, L, Mp, workers);
    std::unique_ptr<std::complex<double>[]> n = new_chunk_noise(chunk, Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);

    // The packed copy of S, then each worker's space. S itself stays: the shifted
    // logarithm of a row whose sum is subnormal reads it.
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // The engine's sums are the plain ones on a finite table; a NaN or an
    // infinity in it takes the plain kernel, whose bits it then gives by
    // construction, NaN payloads included.
    if (!table.finite)
        return mutual_info_of_table(S.get(), n.get(), sim_num, L, Mp, k.Ns, k.T, k.bits, o.fill);
    std::unique_ptr<double[]> a;
    guarded_creation([&] { a.reset(new double[chunk]); }, row_sums_memory);
    const simd_path path = call_path(o.path, L, sim_num);
    const auto row_sums = engines_of(path).rows_mc;

    const std::unique_ptr<mi_worker[]> crew = new_crew(workers, D, Mp, table.stride);

    // The culling engine where it may be taken: its index, in the normalised
    // channel's frame, built once for the call.
    cull_index index;
    const batch_choice choice(o.engine, build_call_index(o.engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_mc;
    give_choice(crew.get(), workers, choice);

    const double work_per_pair = row_sum_work_per_pair(true, Mp);
    const draw_run run = {sim_num, D, chunk, Mp, static_cast<double>(L) * L, o.fill, o.pool, o.cancel};
    double E = 0.0;
    double A = 0.0;
    const auto batch = [&](int w, int u0, int count) {
        mi_worker& W = crew[w];
        const std::complex<double>* n_u0 = n.get() + static_cast<std::ptrdiff_t>(u0) * Mp;
        double* floors = W.sums.get() + static_cast<std::ptrdiff_t>(D) * table.stride;
        return sum_batch(
            W.space, n_u0, count, L, Mp, work_per_pair,
            [&](int c, double noise_bound, const cull_sample* sample, cull_stats* stats) {
                return cull_sums(index, table, c, W.space.n_re, W.space.n_im, noise_bound, W.sums.get(), sample,
                                 stats);
            },
            [&](int c) { row_sums(table, c, W.space.n_re, W.space.n_im, W.sums.get(), floors); },
            [&](int c) { draw_logs(a.get() + u0, c, W.sums.get(), table.stride, S.get(), n_u0, L, Mp); });
    };
    run_draws(
        run, n.get(), [&](int, double e_t, double) { E = E + e_t; }, batch,
        [&](bool first_culls) { settle_choice(crew.get(), workers, first_culls, o.chosen); },
        [&](int count) {
            for (int u = 0; u < count; ++u)
                A = A + a[u];
        });
    const double result = mutual_info_result(A, E, sim_num, L, k.T, k.Ns, k.bits);
    n.reset();
    S.release();
    return result;
}
