/*
 * Sizes the chunks of draws handed to the workers and creates the buffers they need, with plan
 * functions that count the same arrays beforehand.
 */
#include "kernels/common/draw_batches.h"

namespace {
const char* const split_noise_memory = "not enough memory for the split noise vector";

// The work of a chunk: about 2^23 pairs for each worker (some milliseconds,
// against microseconds to hand a chunk out), and at most 2^20
// noise samples in all.
constexpr double pairs_per_worker = 8388608.0;
constexpr double chunk_samples = 1048576.0;
} // namespace

int draws_per_chunk(int sim_num, int D, int L, int Mp, int workers)
{
    if (workers <= 1)
        return D;
    const double pairs_per_draw = static_cast<double>(L) * L;
    // For L = 256, D = 8 and 4 workers this is 8388608 / 524288 = 16 batches per worker, a chunk
    // of 512 draws.
    double batches = pairs_per_worker / (pairs_per_draw * D);
    batches = batches < 1.0 ? 1.0 : batches;
    double chunk = static_cast<double>(workers) * batches * D;
    const double samples_cap = chunk_samples / (Mp > 0 ? Mp : 1);
    if (chunk > samples_cap)
        chunk = samples_cap < D ? D : samples_cap;
    // This quotient is not floored: 100 draws with D = 8 give 107, which the integer division
    // below cuts to 104, the 13 batches that cover them.
    const double all = (static_cast<double>(sim_num) + D - 1) / D * D;
    if (chunk > all)
        chunk = all;
    // A chunk is a whole number of batches and at least one, even where the sample cap is smaller
    // than D.
    const int whole = static_cast<int>(chunk) / D * D;
    return whole > D ? whole : D;
}

std::unique_ptr<std::complex<double>[]> new_chunk_noise(int chunk, int Mp)
{
    return new_noise_vector(static_cast<std::ptrdiff_t>(chunk) * Mp);
}

void plan_chunk_noise(memory_plan& plan, int chunk, int Mp)
{
    plan_noise_vector(plan, static_cast<std::ptrdiff_t>(chunk) * Mp);
}

void create_batch_space(batch_space& w, int D, int Mp)
{
    guarded_creation([&] { w.parts.reset(new double[2 * static_cast<std::ptrdiff_t>(D) * Mp]); },
                     split_noise_memory);
    // One allocation holds both halves, D * Mp real parts and then as many imaginary parts; parts
    // owns it, so the two pointers last only as long as it does.
    w.n_re = w.parts.get();
    w.n_im = w.parts.get() + static_cast<std::ptrdiff_t>(D) * Mp;
}

void plan_batch_space(memory_plan& plan, int D, int Mp) { plan.add(split_noise_memory, sizeof(double), {2, D, Mp}); }
