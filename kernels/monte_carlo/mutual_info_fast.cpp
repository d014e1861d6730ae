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

// A_b = A + a_t for each draw u < count of a batch, in order, with
// a_t = sum_i ln s_ui over the batch's row sums s_u (stride).
double add_draw_logs(double A, int count, const double* sums, std::ptrdiff_t stride, const complex_row_matrix S,
                     const std::complex<double>* n, int L, int Mp)
{
    for (int u = 0; u < count; ++u) {
        const double* sums_u = sums + static_cast<std::ptrdiff_t>(u) * stride;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * Mp;
        double a_t = 0.0;
        for (int i = 0; i < L; ++i)
            a_t = a_t + row_log(sums_u[i], S, i, n_u, L, Mp);
        A = A + a_t;
    }
    return A;
}

} // namespace

void plan_mutual_info(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int D = draws_per_batch(sim_num);
    plan_noise_vector(plan, static_cast<std::ptrdiff_t>(D) * dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan_split_noise(plan, D, dim.Mp);
    plan.add(row_sums_memory, sizeof(double), {2, D, padded_count(dim.L)});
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
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(static_cast<std::ptrdiff_t>(D) * Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);

    // The packed copy of S, the noise split into parts, and the row sums of
    // D draws with their argument floors. S itself stays: the shifted
    // logarithm of a row whose sum is subnormal reads it.
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // The engine's sums are the plain ones on a finite table; a NaN or an
    // infinity in it takes the plain kernel, whose bits it then gives by
    // construction, NaN payloads included.
    if (!table.finite)
        return mutual_info_of_table(S.get(), n.get(), sim_num, L, Mp, k.Ns, k.T, k.bits, o.fill);
    const std::unique_ptr<double[]> noise_parts = new_split_noise(D, Mp);
    std::unique_ptr<double[]> sums;
    guarded_creation([&] { sums.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * table.stride]); },
                     row_sums_memory);
    double* n_re = noise_parts.get();
    double* n_im = noise_parts.get() + static_cast<std::ptrdiff_t>(D) * Mp;
    double* floors = sums.get() + static_cast<std::ptrdiff_t>(D) * table.stride;
    const simd_path path = call_path(o.path, L, sim_num);
    const auto row_sums = engines_of(path).rows_mc;

    // The culling engine where it may be taken: its index, in the normalised
    // channel's frame, built once for the call.
    cull_index index;
    batch_choice choice(o.engine, build_call_index(o.engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_mc;

    const draw_loop loop = {sim_num, D, L, Mp, o.fill, n.get(), n_re, n_im, row_sum_work_per_pair(true, Mp),
                            o.chosen};
    double E = 0.0;
    double A = 0.0;
    run_draw_batches(
        loop, choice, [&](double e_t) { E = E + e_t; },
        [&](int count, double noise_bound, const cull_sample* sample, cull_stats* stats) {
            return cull_sums(index, table, count, n_re, n_im, noise_bound, sums.get(), sample, stats);
        },
        [&](int count) { row_sums(table, count, n_re, n_im, sums.get(), floors); },
        [&](int count) { A = add_draw_logs(A, count, sums.get(), table.stride, S.get(), n.get(), L, Mp); });
    const double result = mutual_info_result(A, E, sim_num, L, k.T, k.Ns, k.bits);
    n.reset();
    S.release();
    return result;
}
