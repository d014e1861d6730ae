// The loop over a call's noise vectors that the fast kernels of noise (the
// mutual information, the bit metric and the rates) share: random draws, or
// the nodes of the product rule (noise/gauss_hermite.h), which go through
// the loop as draws do. The draws are made in chunks, in draw order, on the
// calling thread; a chunk's draws go to the
// row sums D at a time (a batch), in the order of one at a time, on the
// caller or shared out over a pool's workers; each batch leaves its draws'
// values, which the caller adds in draw order. A draw's values do not
// depend on the batch it is in nor on the thread: any pool gives the bits
// of none.
#pragma once

#include "kernels/common/options.h"
#include "kernels/common/steps.h"
#include "kernels/common/workers.h"
#include "noise/gauss_hermite.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/simd_path.h"

#include <atomic>
#include <complex>
#include <cstddef>
#include <memory>

constexpr const char* row_sums_memory = "not enough memory for the row sums";

// The path of a call of sim_num draws over L candidates: `path`, or for
// automatic the one choose_simd_path takes for its L^2 sim_num exponentials.
inline simd_path call_path(simd_path path, int L, int sim_num)
{
    return path == simd_path::automatic ? choose_simd_path(static_cast<double>(L) * L * (sim_num > 0 ? sim_num : 0))
                                        : path;
}

// The draws of a chunk: D without a pool (each batch's noise is made just
// before its sums), otherwise a multiple of D that gives each of the
// `workers` whole batches worth about 2^23 pairs (L^2 per draw) and keeps
// the chunk's noise within 2^20 samples, at most the call's draws rounded
// up to whole batches.
int draws_per_chunk(int sim_num, int D, int L, int Mp, int workers);

// The noise of a chunk of `chunk` draws (chunk x M'), created in a guarded
// region, and its count in a memory plan.
std::unique_ptr<std::complex<double>[]> new_chunk_noise(int chunk, int Mp);
void plan_chunk_noise(memory_plan& plan, int chunk, int Mp);

// One worker's space for a batch of at most D draws: its noise split into
// real and imaginary parts (D x M' each, one after the other) and its
// engine's choice.
struct batch_space {
    std::unique_ptr<double[]> parts;
    double* n_re = nullptr;
    double* n_im = nullptr;
    batch_choice choice{sum_engine::row_sums, false};
};
// The parts of one worker's space, created in a guarded region, and their count.
void create_batch_space(batch_space& w, int D, int Mp);
void plan_batch_space(memory_plan& plan, int D, int Mp);

// The sums of one batch of `count` draws whose noise is n (count x M'):
// n split into w's parts; cull(count, noise_bound, sample, stats) by the
// culling engine where w's choice takes it (probed on the call's first
// batch with a sample, for the whole batch with none), rows(count) by the
// row-sum engine otherwise, noise_bound the batch's largest noise part;
// then logs(count) takes the batch's logarithms. Returns whether it culled.
template <class Cull, class Rows, class Logs>
bool sum_batch(batch_space& w, const std::complex<double>* n, int count, int L, int Mp, double work_per_pair,
               Cull&& cull, Rows&& rows, Logs&& logs)
{
    for (std::ptrdiff_t e = 0; e < static_cast<std::ptrdiff_t>(count) * Mp; ++e) {
        w.n_re[e] = n[e].real();
        w.n_im[e] = n[e].imag();
    }
    const double noise_bound = largest_noise_part(w.n_re, w.n_im, static_cast<std::ptrdiff_t>(count) * Mp);
    const bool culls = w.choice.culls(noise_bound, L, count, work_per_pair,
                                      [&](const cull_sample& sample, cull_stats& stats) {
                                          return cull(count, noise_bound, &sample, &stats);
                                      });
    if (culls)
        cull(count, noise_bound, nullptr, nullptr);
    else
        rows(count);
    logs(count);
    return culls;
}

// Gives every worker of a crew (an array of `workers` with a batch_space
// `space`) the engine choice `choice`: a call's index and engine, before
// its first batch.
template <class Worker>
void give_choice(Worker* crew, int workers, const batch_choice& choice)
{
    for (int w = 0; w < workers; ++w)
        crew[w].space.choice = choice;
}

// The settling after the call's first batch, which ran on worker 0 and
// culled or not: its choice, made by the probe, goes to the others, and
// where `chosen` is given, the engine it took to it.
template <class Worker>
void settle_choice(Worker* crew, int workers, bool first_culls, sum_engine* chosen)
{
    give_choice(crew, workers, crew[0].space.choice);
    if (chosen != nullptr)
        *chosen = first_culls ? sum_engine::culling : sum_engine::row_sums;
}

// The pairs summed between two cancel checks: some milliseconds of work.
constexpr double poll_pairs = 8388608.0;

// The product rule whose nodes are a call's noise vectors: Q points x and
// their scaled weights v (noise/gauss_hermite.h).
struct node_rule {
    int Q;
    const double* x;
    const double* v;
};

// What the loop needs of a call: its counts, its noise source (the draws of
// fill, or the nodes of rule where that is given), its pool (none: every
// batch on the caller) and its cancel check.
struct draw_run {
    int sim_num;             // the noise vectors: draws or nodes
    int D;
    int chunk;
    int Mp;
    double pairs_per_draw;   // L^2
    noise_fill fill;
    worker_pool* pool;
    cancel_check cancel;
    const node_rule* rule = nullptr;
};

// Runs batch(w, u0, count) for the batches of a chunk of `count` draws from
// batch b0 on: each worker w takes the next batch not yet taken until none
// is left, so that a slower worker takes fewer.
template <class Batch>
void share_batches(const draw_run& r, int b0, int count, Batch&& batch)
{
    const int batches = (count + r.D - 1) / r.D;
    std::atomic<int> next(b0);
    const auto take_batches = [&](int w) {
        for (int b = next.fetch_add(1); b < batches; b = next.fetch_add(1)) {
            const int u0 = b * r.D;
            batch(w, u0, count - u0 < r.D ? count - u0 : r.D);
        }
    };
    if (r.pool == nullptr)
        take_batches(0);
    else
        r.pool->run(take_batches);
}

// The draws t = 1..sim_num in chunks: for each draw u of a chunk, in order,
// its noise n_u = fill(noise_scale, M') into n, or node t = made + u of the
// rule with its weight omega (1 for a draw), and energy(u, noise_energy(n_u),
// omega) (the energy's NaN check ends the call for every kernel, whether it
// uses the energy or not); then the chunk's batches, batch(w, u0, count) for
// draws u0..u0+count-1 on worker w (0 without a pool), which returns
// whether it culled; the call's first batch alone on worker 0, then
// settle(culled) (which hands its engine choice to the other workers);
// then done(count) on the caller; then the cancel check, once at least
// poll_pairs pairs have been summed since the last one, and at the end.
// The draws made are counted from 0, so that no count passes sim_num.
template <class Energy, class Batch, class Settle, class Done>
void run_draws(const draw_run& r, std::complex<double>* n, Energy&& energy, Batch&& batch, Settle&& settle,
               Done&& done)
{
    double pairs = 0.0;
    for (int made = 0; made < r.sim_num;) {
        const int count = r.sim_num - made < r.chunk ? r.sim_num - made : r.chunk;
        for (int u = 0; u < count; ++u) {
            std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * r.Mp;
            double omega = 1.0;
            if (r.rule != nullptr)
                omega = quadrature_node(made + u, r.rule->Q, r.Mp, r.rule->x, r.rule->v, n_u);
            else
                r.fill(n_u, noise_scale, r.Mp);
            energy(u, noise_energy(n_u, r.Mp), omega);
        }
        int b0 = 0;
        if (made == 0) {
            settle(batch(0, 0, count < r.D ? count : r.D));
            b0 = 1;
        }
        share_batches(r, b0, count, batch);
        done(count);
        made += count;
        pairs += r.pairs_per_draw * count;
        if (pairs >= poll_pairs || made == r.sim_num) {
            check_cancel(r.cancel);
            pairs = 0.0;
        }
    }
}
