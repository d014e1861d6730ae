#include "kernels/monte_carlo/mutual_info_fast.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "simd/culling/cull_choice.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace {

const char* const split_noise_memory = "not enough memory for the split noise vector";
const char* const row_sums_memory = "not enough memory for the row sums";

} // namespace

void plan_mutual_info(memory_plan& plan, int sim_num, int Ns, int Nr, int T, int bits, sum_engine engine)
{
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int D = draws_per_batch(sim_num);
    plan_noise_vector(plan, static_cast<std::ptrdiff_t>(D) * dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan.add(split_noise_memory, sizeof(double), {2, D, dim.Mp});
    plan.add(row_sums_memory, sizeof(double), {2, D, padded_count(dim.L)});
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double mutual_info_fast(complex_row_matrix H, complex_row_matrix X, double noise_power,
                        int sim_num, int Ns, int Nr, int T, int bits, simd_path path, noise_fill fill,
                        sum_engine engine, sum_engine* chosen)
{
    if (!rounds_to_nearest())
        return mutual_info_plain(H, X, noise_power, sim_num, Ns, Nr, T, bits, fill);
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int Mp = dim.Mp;
    const int L = dim.L;

    // The draws are made, and their energies and logarithms summed, in the
    // order t = 1, 2, ... as one at a time.
    const int D = draws_per_batch(sim_num);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(static_cast<std::ptrdiff_t>(D) * Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);

    // The packed copy of S, the noise split into real and imaginary parts,
    // and the row sums of D draws with their argument floors. S itself stays:
    // the shifted logarithm of a row whose sum is subnormal reads it.
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // The engine's sums are the plain ones on a finite table; a NaN or an
    // infinity in it takes the plain kernel, whose bits it then gives by
    // construction, NaN payloads included.
    if (!table.finite)
        return mutual_info_of_table(S.get(), n.get(), sim_num, L, Mp, Ns, T, bits, fill);
    std::unique_ptr<double[]> noise_parts, sums;
    guarded_creation([&] { noise_parts.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * Mp]); },
                     split_noise_memory);
    guarded_creation([&] { sums.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * table.stride]); },
                     row_sums_memory);
    double* n_re = noise_parts.get();
    double* n_im = noise_parts.get() + static_cast<std::ptrdiff_t>(D) * Mp;
    double* floors = sums.get() + static_cast<std::ptrdiff_t>(D) * table.stride;
    if (path == simd_path::automatic)
        path = choose_simd_path(static_cast<double>(L) * L * (sim_num > 0 ? sim_num : 0));
    const auto row_sums = engines_of(path).rows_mc;

    // The culling engine where it may be taken (see simd/culling/cull_choice.h): its
    // index, in the normalised channel's frame, built once for the call; the
    // choice made on the first batch and kept for the call.
    cull_index index;
    batch_choice choice(engine, build_call_index(engine, table, H, dim.Np, index));
    const auto cull_sums = engines_of(path).cull_mc;

    double E = 0.0;
    double A = 0.0;
    for (int t0 = 1; t0 <= sim_num; t0 += D) {
        const int count = sim_num - t0 + 1 < D ? sim_num - t0 + 1 : D;
        for (int u = 0; u < count; ++u) {
            std::complex<double>* n_u = n.get() + static_cast<std::ptrdiff_t>(u) * Mp;
            fill(n_u, noise_scale, Mp);
            const double e_t = noise_energy(n_u, Mp);
            E = E + e_t;
            double* const n_re_u = n_re + static_cast<std::ptrdiff_t>(u) * Mp;
            double* const n_im_u = n_im + static_cast<std::ptrdiff_t>(u) * Mp;
            for (int k = 0; k < Mp; ++k) {
                n_re_u[k] = n_u[k].real();
                n_im_u[k] = n_u[k].imag();
            }
        }
        const double N = largest_noise_part(n_re, n_im, static_cast<std::ptrdiff_t>(count) * Mp);
        const bool culls = choice.culls(N, L, count, row_sum_work_per_pair(true, Mp),
                                        [&](const cull_sample& sample, cull_stats& stats) {
                                            return cull_sums(index, table, count, n_re, n_im, N, sums.get(), &sample,
                                                             &stats);
                                        });
        if (chosen != nullptr && t0 == 1)
            *chosen = culls ? sum_engine::culling : sum_engine::row_sums;
        if (culls)
            cull_sums(index, table, count, n_re, n_im, N, sums.get(), nullptr, nullptr);
        else
            row_sums(table, count, n_re, n_im, sums.get(), floors);
        for (int u = 0; u < count; ++u) {
            const double* sums_u = sums.get() + static_cast<std::ptrdiff_t>(u) * table.stride;
            const std::complex<double>* n_u = n.get() + static_cast<std::ptrdiff_t>(u) * Mp;
            double a_t = 0.0;
            for (int i = 0; i < L; ++i)
                a_t = a_t + row_log(sums_u[i], S.get(), i, n_u, L, Mp);
            A = A + a_t;
        }
    }
    const double result = mutual_info_result(A, E, sim_num, L, T, Ns, bits);
    n.reset();
    S.release();
    return result;
}
