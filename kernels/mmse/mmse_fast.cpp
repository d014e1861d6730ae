#include "kernels/mmse/mmse_fast.h"

#include "core/received_table.h"
#include "kernels/common/draw_batches.h"
#include "kernels/common/steps.h"
#include "kernels/mmse/mmse_plain.h"
#include "kernels/monte_carlo/mutual_info_result.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"
#include "simd/exp/self_check.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace {

// Whether every difference x_i[k] - x_j[k] of the packed candidates, real
// and imaginary parts, is finite: where the largest minus the smallest of
// each part is (rounding is monotonic, so no pair's difference exceeds
// theirs). Then a left-out term's +0 * (x_i - x_j) is +-0, not NaN.
bool differences_finite(const packed_table& X)
{
    if (!X.finite)
        return false;
    for (int part = 0; part < 2; ++part)
        for (int k = 0; k < X.Mp; ++k) {
            const double* v = (part == 0 ? X.re : X.im) + static_cast<std::ptrdiff_t>(k) * X.stride;
            double lo = v[0], hi = v[0];
            for (int i = 1; i < X.L; ++i) {
                lo = v[i] < lo ? v[i] : lo;
                hi = v[i] > hi ? v[i] : hi;
            }
            if (!std::isfinite(hi - lo))
                return false;
        }
    return true;
}

// The path of the moments: a vector exp's path where the underflow
// distance d0 is finite (its wide form takes arguments above -1024 alone)
// and that form gives the platform's bits, else its twin with the scalar
// exp.
simd_path moments_path(simd_path path, double d0)
{
#if SORVANE_X86_PATHS
    if ((path == simd_path::sse2_vexp || path == simd_path::avx2_fma_vexp) &&
        !(d0 <= underflow_distance_bound && exp_wide_lanes_match_platform(engines_of(path).exp_wide)))
        return simd_path::sse2;
#else
    (void)d0;
#endif
    return path;
}

// One worker's space: its batch space, the moment sums of D draws, and a
// row's u and m.
struct mmse_worker {
    batch_space space;
    std::unique_ptr<double[]> sums;
    std::unique_ptr<std::complex<double>[]> u, m;
};

std::ptrdiff_t moment_sums_size(int D, int Np, int stride)
{
    return static_cast<std::ptrdiff_t>(D) * (1 + 2 * static_cast<std::ptrdiff_t>(Np)) * stride;
}

// The spaces of `workers` workers for batches of D draws, created in
// guarded regions.
std::unique_ptr<mmse_worker[]> new_crew(int workers, int D, int Mp, int Np, int stride)
{
    std::unique_ptr<mmse_worker[]> crew;
    guarded_creation([&] { crew.reset(new mmse_worker[workers]); }, row_sums_memory);
    for (int w = 0; w < workers; ++w) {
        create_batch_space(crew[w].space, D, Mp);
        guarded_creation([&] { crew[w].sums.reset(new double[moment_sums_size(D, Np, stride)]); }, row_sums_memory);
        crew[w].u = new_mmse_values(Np);
        crew[w].m = new_mmse_values(Np);
    }
    return crew;
}

// What a draw leaves: a_t = sum_i ln s_i and F_t = sum_i m_i m_i^H, as the
// plain kernel forms them.
struct draw_values {
    const complex_row_matrix S;
    const complex_row_matrix X;
    int L, Mp, Np;
    std::ptrdiff_t stride;
    double* a;                    // a_t of the chunk's draws
    std::complex<double>* F;      // F_t of the chunk's draws, N' x N' each
};

// The values of draws u0 .. u0 + count - 1 of a chunk from their moment sums.
void take_draws(const draw_values& v, mmse_worker& W, int u0, int count, const std::complex<double>* n)
{
    const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(v.Np) * v.Np;
    const std::ptrdiff_t per_draw = (1 + 2 * static_cast<std::ptrdiff_t>(v.Np)) * v.stride;
    for (int c = 0; c < count; ++c) {
        const double* sums = W.sums.get() + c * per_draw;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u0 + c) * v.Mp;
        std::complex<double>* F_t = v.F + (u0 + c) * cells;
        for (std::ptrdiff_t e = 0; e < cells; ++e)
            F_t[e] = 0.0;
        double a_t = 0.0;
        for (int i = 0; i < v.L; ++i) {
            a_t = a_t + row_log(sums[i], v.S, i, n_u, v.L, v.Mp);
            for (int k = 0; k < v.Np; ++k)
                W.u[k] = std::complex<double>(sums[(1 + 2 * k) * v.stride + i], sums[(2 + 2 * k) * v.stride + i]);
            row_error(W.m.get(), sums[i], W.u.get(), v.S, v.X, i, n_u, v.L, v.Mp, v.Np);
            add_outer(F_t, W.m.get(), v.Np);
        }
        v.a[u0 + c] = a_t;
    }
}

} // namespace

void plan_mmse(memory_plan& plan, int sim_num, const kernel_dims& k, sum_engine engine, int workers)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int D = draws_per_batch(sim_num);
    const int chunk = draws_per_chunk(sim_num, D, dim.L, dim.Mp, workers);
    const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(dim.Np) * dim.Np;
    const int stride = padded_count(dim.L);
    plan_chunk_noise(plan, chunk, dim.Mp);
    plan.add(mmse_memory, sizeof(std::complex<double>), {cells});
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Np);
    // The plain form's work (a table that is not finite), or the chunk's
    // values.
    plan.add(mmse_memory, sizeof(std::complex<double>), {2 * cells + 2 * dim.Np});
    plan.add(row_sums_memory, sizeof(double), {chunk});
    plan.add(mmse_memory, sizeof(std::complex<double>), {chunk, cells});
    for (int w = 0; w < workers; ++w) {
        plan_batch_space(plan, D, dim.Mp);
        plan.add(row_sums_memory, sizeof(double), {moment_sums_size(D, dim.Np, stride)});
        plan.add(mmse_memory, sizeof(std::complex<double>), {2, dim.Np});
    }
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double mmse_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                 const kernel_dims& k, std::complex<double>* E, const fast_options& o)
{
    // The plain kernel builds its own table: another rounding mode leaves
    // before any is built.
    if (!rounds_to_nearest())
        return mmse_plain(H, X, noise_power, sim_num, k, E, o.fill);
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int Np = dim.Np;
    const int L = dim.L;
    const int D = draws_per_batch(sim_num);
    const int workers = o.pool == nullptr ? 1 : o.pool->size();
    const int chunk = draws_per_chunk(sim_num, D, L, Mp, workers);
    const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(Np) * Np;
    std::unique_ptr<std::complex<double>[]> n = new_chunk_noise(chunk, Mp);
    std::unique_ptr<std::complex<double>[]> F = new_mmse_values(cells);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, Np), L);

    // The packed copies of S and of the candidates; S and X themselves stay
    // for the shifted frame of a row whose sum is below DBL_MIN.
    packed_table table, cand;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    const std::unique_ptr<double[]> packed_x = new_packed_table(X, L, Np, cand);
    // A NaN or an infinity in either table, or a difference of candidates
    // that overflows: the plain form, whose bits it gives by construction.
    if (!table.finite || !differences_finite(cand))
        return mmse_of_table(S.get(), X, n.get(), F.get(), sim_num, k, E, o.fill);
    std::unique_ptr<double[]> a;
    guarded_creation([&] { a.reset(new double[chunk]); }, row_sums_memory);
    std::unique_ptr<std::complex<double>[]> F_chunk = new_mmse_values(chunk * cells);
    const double d0 = underflow_distance();
    const simd_path path = moments_path(call_path(o.path, L, sim_num), d0);
    const auto moment_sums = engines_of(path).rows_moments;
    const std::unique_ptr<mmse_worker[]> crew = new_crew(workers, D, Mp, Np, table.stride);

    // The culling engine where it may be taken and d0 is finite: its index,
    // in the normalised channel's frame, built once for the call; its nodes
    // are left out only where every term of their columns is past d0. The
    // choice weighs the walk against the Monte Carlo row sums' cost.
    cull_index index;
    const bool indexed = d0 <= underflow_distance_bound && build_call_index(o.engine, table, H, Np, index);
    give_choice(crew.get(), workers, batch_choice(o.engine, indexed));
    const auto cull_sums = engines_of(path).cull_moments;
    const double work_per_pair = row_sum_work_per_pair(true, Mp);
    const draw_values values = {S.get(), X, L, Mp, Np, table.stride, a.get(), F_chunk.get()};
    const draw_run run = {sim_num, D, chunk, Mp, static_cast<double>(L) * L, o.fill, o.pool, o.cancel};
    double E_n = 0.0;
    double A = 0.0;
    const auto batch = [&](int w, int u0, int count) {
        mmse_worker& W = crew[w];
        const std::complex<double>* n_u0 = n.get() + static_cast<std::ptrdiff_t>(u0) * Mp;
        return sum_batch(
            W.space, n_u0, count, L, Mp, work_per_pair,
            [&](int c, double noise_bound, const cull_sample* sample, cull_stats* stats) {
                return cull_sums(index, table, cand, c, W.space.n_re, W.space.n_im, d0, noise_bound, W.sums.get(),
                                 sample, stats);
            },
            [&](int c) { moment_sums(table, cand, c, W.space.n_re, W.space.n_im, d0, W.sums.get()); },
            [&](int c) { take_draws(values, W, u0, c, n.get()); });
    };
    run_draws(
        run, n.get(), [&](int, double e_t, double) { E_n = E_n + e_t; }, batch,
        [&](bool first_culls) { settle_choice(crew.get(), workers, first_culls, o.chosen); },
        [&](int count) {
            for (int u = 0; u < count; ++u) {
                A = A + a[u];
                add_draw_sums(F.get(), F_chunk.get() + u * cells, cells);
            }
        });
    finish_mmse(E, F.get(), sim_num, L, Np);
    return mutual_info_result(A, E_n, sim_num, L, k.T, k.Ns, k.bits);
}
