// The loop over a call's noise draws that the fast Monte Carlo kernels (the
// mutual information and the bit metric) share: the draws are made D at a
// time and go to the row sums together, in the order of one at a time.
#pragma once

#include "kernels/common/options.h"
#include "kernels/common/steps.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/simd_path.h"

#include <complex>
#include <cstddef>
#include <memory>

constexpr const char* row_sums_memory = "not enough memory for the row sums";

// The noise of D draws split into its real and imaginary parts (D x M'
// each, one after the other), created in a guarded region.
std::unique_ptr<double[]> new_split_noise(int D, int Mp);
// Counts that array into `plan`.
void plan_split_noise(memory_plan& plan, int D, int Mp);

// The path of a call of sim_num draws over L candidates: `path`, or for
// automatic the one choose_simd_path takes for its L^2 sim_num exponentials.
inline simd_path call_path(simd_path path, int L, int sim_num)
{
    return path == simd_path::automatic ? choose_simd_path(static_cast<double>(L) * L * (sim_num > 0 ? sim_num : 0))
                                        : path;
}

// What the loop needs of a call: its counts, its noise source and the
// work space of D draws' noise, n (D x M') and its parts n_re, n_im.
struct draw_loop {
    int sim_num;
    int D;
    int L;
    int Mp;
    noise_fill fill;
    std::complex<double>* n;
    double* n_re;
    double* n_im;
    double work_per_pair;        // the row-sum engine's, for the culling probe
    sum_engine* chosen;          // where given, receives the first batch's engine
};

// The draws t = 1..sim_num in batches of count <= D. For each draw u of a
// batch: its noise n_u = fill(noise_scale, M'), energy(noise_energy(n_u))
// (the energy's NaN check ends the call for every kernel, whether it uses
// the energy or not), and n_u split into parts. Then the batch's sums:
// cull(count, noise_bound, sample, stats) by the culling engine where `choice` takes
// it (probed on the first batch with a sample, for the whole batch with
// none), rows(count) by the row-sum engine otherwise, noise_bound the batch's largest
// noise part; then logs(count) takes the batch's logarithms.
template <class Energy, class Cull, class Rows, class Logs>
void run_draw_batches(const draw_loop& loop, batch_choice& choice, Energy&& energy, Cull&& cull, Rows&& rows,
                      Logs&& logs)
{
    const int Mp = loop.Mp;
    for (int t0 = 1; t0 <= loop.sim_num; t0 += loop.D) {
        const int count = loop.sim_num - t0 + 1 < loop.D ? loop.sim_num - t0 + 1 : loop.D;
        for (int u = 0; u < count; ++u) {
            std::complex<double>* n_u = loop.n + static_cast<std::ptrdiff_t>(u) * Mp;
            loop.fill(n_u, noise_scale, Mp);
            energy(noise_energy(n_u, Mp));
            double* const n_re_u = loop.n_re + static_cast<std::ptrdiff_t>(u) * Mp;
            double* const n_im_u = loop.n_im + static_cast<std::ptrdiff_t>(u) * Mp;
            for (int k = 0; k < Mp; ++k) {
                n_re_u[k] = n_u[k].real();
                n_im_u[k] = n_u[k].imag();
            }
        }
        const double noise_bound = largest_noise_part(loop.n_re, loop.n_im, static_cast<std::ptrdiff_t>(count) * Mp);
        const bool culls = choice.culls(noise_bound, loop.L, count, loop.work_per_pair,
                                        [&](const cull_sample& sample, cull_stats& stats) {
                                            return cull(count, noise_bound, &sample, &stats);
                                        });
        if (loop.chosen != nullptr && t0 == 1)
            *loop.chosen = culls ? sum_engine::culling : sum_engine::row_sums;
        if (culls)
            cull(count, noise_bound, nullptr, nullptr);
        else
            rows(count);
        logs(count);
    }
}
