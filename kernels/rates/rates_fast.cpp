// The shipped kernel of the rates. Candidates with p_i = 0 take no part in
// any sum of rates_plain (rows nor columns), so the call's table, priors and
// labels are cut to the priors' support once, in increasing index: the
// plain kernel's skips are then the same operations in the same order. The
// row sums are the engines' with the priors as term weights
// (simd/engine/term_weights.h): the Monte Carlo sums for the MI alone, the
// bit-metric sums (whose total s_i is the MI's row sum) where the GMI is
// asked for, the bound's sums for the bound. Draws and quadrature nodes go
// through the same loop (kernels/common/draw_batches.h), and each noise
// vector's values go to the accumulator in order.
#include "kernels/rates/rates_fast.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/common/draw_batches.h"
#include "kernels/common/steps.h"
#include "kernels/rates/prior_support.h"
#include "kernels/rates/rate_sums.h"
#include "kernels/rates/rates_plain.h"
#include "noise/gauss_hermite.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

const char* const values_memory = "not enough memory for the noise vectors' values";
const char* const inner_sums_memory = "not enough memory for the bound's inner sums";

// What the parts of a call share: the support and its packed table (with
// its priors) and label bits, the call's culling index where it is built,
// the counts and the options.
struct rates_call {
    const prior_support& c;
    const packed_table& table;
    const packed_label_bits& label_bits;
    const cull_index& index;
    bool indexed;
    int Mp;
    int m;
    const fast_options& o;
};

// a_u = sum_i p_i l_ui and, with bits, g_uk = sum_i p_i (l_ui - l_uik) of
// the `count` vectors of a batch, from their row sums (per vector m + 1
// rows of `stride` with bits: s_u, then s_uk for each bit k; else s_u
// alone), as rates_plain forms them, into a[u] and g[u m + k].
void vector_logs(const rates_call& r, bool bits, const std::complex<double>* n, int count, const double* sums,
                 double* a, double* g)
{
    const prior_support& c = r.c;
    const double* p = c.p.get();
    const std::ptrdiff_t stride = r.table.stride;
    const int m = r.m;
    for (int u = 0; u < count; ++u) {
        const double* sums_u = sums + static_cast<std::ptrdiff_t>(u) * (bits ? m + 1 : 1) * stride;
        const std::complex<double>* n_u = n + static_cast<std::ptrdiff_t>(u) * r.Mp;
        double* g_u = g + static_cast<std::ptrdiff_t>(u) * m;
        for (int k = 0; bits && k < m; ++k)
            g_u[k] = 0.0;
        double a_u = 0.0;
        for (int i = 0; i < c.L; ++i) {
            const double s_i = sums_u[i];
            const double l_i = row_log(s_i, c.rows.get(), i, n_u, c.L, r.Mp, {nullptr, 0, p});
            a_u = a_u + p[i] * l_i;
            // Where s_ik is s_i itself and not below DBL_MIN, l_i - l_ik is
            // l_i - l_i = +0, and p_i * +0 = +0 leaves g_uk as it is (a sum
            // from +0 is never -0 in round-to-nearest).
            for (int k = 0; bits && k < m; ++k) {
                const double s_ik = sums_u[(1 + k) * stride + i];
                if (s_ik == s_i && s_i >= DBL_MIN)
                    continue;
                const column_filter keep = {c.labels.get(), label_bit_mask(k, m), p};
                g_u[k] = g_u[k] + p[i] * (l_i - row_log(s_ik, c.rows.get(), i, n_u, c.L, r.Mp, keep));
            }
        }
        a[u] = a_u;
    }
}

// One worker's space: its batch space, the row sums of D vectors and their
// argument floors.
struct rates_worker {
    batch_space space;
    std::unique_ptr<double[]> sums;
    std::unique_ptr<double[]> floors;
};

// The row sums' doubles per vector: m + 1 rows with bits, else one.
std::ptrdiff_t sums_per_vector(bool bits, int m, int stride)
{
    return static_cast<std::ptrdiff_t>(bits ? m + 1 : 1) * stride;
}

std::unique_ptr<rates_worker[]> new_crew(int workers, int D, int Mp, std::ptrdiff_t per_vector, int stride)
{
    std::unique_ptr<rates_worker[]> crew;
    guarded_creation([&] { crew.reset(new rates_worker[workers]); }, row_sums_memory);
    for (int w = 0; w < workers; ++w) {
        create_batch_space(crew[w].space, D, Mp);
        guarded_creation([&] {
            crew[w].sums.reset(new double[D * per_vector]);
            crew[w].floors.reset(new double[static_cast<std::ptrdiff_t>(D) * stride]);
        }, row_sums_memory);
    }
    return crew;
}

// The counts of a call's noise vectors: the draws or the rule's nodes, D a
// batch and the chunk.
struct noise_counts {
    int count;
    int D;
    int chunk;
};
noise_counts counts_of(const rate_noise& noise, int Ls, int Mp, int workers)
{
    const int count = noise.quadrature > 0 ? static_cast<int>(quadrature_node_count(noise.quadrature, Mp)) : noise.draws;
    const int D = draws_per_batch(count);
    return {count, D, draws_per_chunk(count, D, Ls, Mp, workers)};
}

// The values of each vector of a chunk, (3 + m) chunk doubles: omega, e, a
// (chunk each), then g (chunk m).
struct chunk_values {
    std::unique_ptr<double[]> all;
    double *omega, *e, *a, *g;
    chunk_values(int chunk, int m)
    {
        guarded_creation([&] { all.reset(new double[(3 + static_cast<std::ptrdiff_t>(m)) * chunk]); }, values_memory);
        omega = all.get();
        e = omega + chunk;
        a = e + chunk;
        g = a + chunk;
    }
};

// The MI and bit-metric sums over the call's noise vectors (the chunk noise
// n), each vector's values added to `sums` in order.
void noise_part(const rates_call& r, const rates_input& in, const noise_counts& nc, std::complex<double>* n,
                rate_accumulator& sums)
{
    const fast_options& o = r.o;
    const bool bits = in.rates.gmi;
    const int Mp = r.Mp, m = r.m, Ls = r.c.L, D = nc.D;
    const int workers = o.pool == nullptr ? 1 : o.pool->size();
    chunk_values v(nc.chunk, m);
    const std::unique_ptr<rates_worker[]> crew =
        new_crew(workers, D, Mp, sums_per_vector(bits, m, r.table.stride), r.table.stride);
    const engine_set& e = engines_of(call_path(o.path, Ls, nc.count));
    give_choice(crew.get(), workers, batch_choice(o.engine, r.indexed));
    const double work_per_pair = bits ? gmi_row_sum_work_per_pair(Mp) : row_sum_work_per_pair(true, Mp);
    double x[quadrature_points_max];
    double w[quadrature_points_max];
    const int Q = in.noise.quadrature;
    if (Q > 0) {
        gauss_hermite(Q, x, w);
        scaled_weights(Q, w, w);
    }
    const node_rule rule = {Q, x, w};
    const draw_run run = {nc.count, D, nc.chunk, Mp, static_cast<double>(Ls) * Ls, o.fill, o.pool, o.cancel,
                          Q > 0 ? &rule : nullptr};
    const auto batch = [&](int wk, int u0, int count) {
        rates_worker& W = crew[wk];
        const std::complex<double>* n_u0 = n + static_cast<std::ptrdiff_t>(u0) * Mp;
        const double *re = W.space.n_re, *im = W.space.n_im;
        return sum_batch(
            W.space, n_u0, count, Ls, Mp, work_per_pair,
            [&](int c, double bound, const cull_sample* sample, cull_stats* stats) {
                return bits ? e.cull_gmi(r.index, r.table, r.label_bits, c, re, im, bound, W.sums.get(), sample, stats)
                            : e.cull_mc(r.index, r.table, c, re, im, bound, W.sums.get(), sample, stats);
            },
            [&](int c) {
                if (bits)
                    e.rows_gmi(r.table, r.label_bits, c, re, im, W.sums.get(), W.floors.get());
                else
                    e.rows_mc(r.table, c, re, im, W.sums.get(), W.floors.get());
            },
            [&](int c) {
                vector_logs(r, bits, n_u0, c, W.sums.get(), v.a + u0, v.g + static_cast<std::ptrdiff_t>(u0) * m);
            });
    };
    run_draws(
        run, n,
        [&](int u, double e_t, double omega) {
            v.e[u] = e_t;
            v.omega[u] = omega;
        },
        batch, [&](bool first_culls) { settle_choice(crew.get(), workers, first_culls, o.chosen); },
        [&](int count) {
            for (int u = 0; u < count; ++u)
                sums.add(v.omega[u], v.e[u], v.a[u], v.g + static_cast<std::ptrdiff_t>(u) * m);
        });
}

// sum_i p_i ln sum_j p_j exp(-d_ij / 2) over the support, by the bound's
// engine that the call's choice takes (as lower_bound_fast chooses it);
// `chosen`, where given, receives that engine.
double bound_part(const rates_call& r, sum_engine* chosen)
{
    const packed_table& table = r.table;
    const int Ls = r.c.L;
    std::unique_ptr<double[]> inner;
    guarded_creation([&] { inner.reset(new double[2 * static_cast<std::ptrdiff_t>(table.stride)]); },
                     inner_sums_memory);
    const simd_path path =
        r.o.path == simd_path::automatic ? choose_simd_path(static_cast<double>(Ls) * Ls) : r.o.path;
    const sum_engine taken =
        bound_inner_sums(engines_of(path), table, r.indexed ? &r.index : nullptr, r.o.engine, inner.get());
    if (chosen != nullptr)
        *chosen = taken;
    const double* p = r.c.p.get();
    double total = 0.0;
    for (int i = 0; i < Ls; ++i)
        total = total + p[i] * std::log(inner[i]);
    return total;
}

} // namespace

void plan_rates(memory_plan& plan, const kernel_dims& k, const rates_input& in, int workers)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const rate_choice& c = in.rates;
    const int Ls = support_size(in.probs, dim.L);
    const noise_counts nc = counts_of(in.noise, Ls, dim.Mp, workers);
    const int stride = padded_count(Ls);
    plan_chunk_noise(plan, nc.chunk, dim.Mp);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_support(plan, Ls, c.gmi);
    plan_packed_table(plan, Ls, dim.Mp);
    plan_packed_priors(plan, Ls);
    if (c.gmi)
        plan_packed_label_bits(plan, Ls, dim.m);
    plan_rate_accumulator(plan, in.noise);
    plan_call_index(plan, sum_engine::automatic, Ls, dim.Mp);
    if (c.mi || c.gmi) {
        plan.add(values_memory, sizeof(double), {3 + dim.m, nc.chunk});
        for (int w = 0; w < workers; ++w) {
            plan_batch_space(plan, nc.D, dim.Mp);
            plan.add(row_sums_memory, sizeof(double), {nc.D, sums_per_vector(c.gmi, dim.m, stride)});
            plan.add(row_sums_memory, sizeof(double), {nc.D, stride});
        }
    }
    if (c.bound)
        plan.add(inner_sums_memory, sizeof(double), {2, stride});
}

void rates_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                const rates_input& in, rates_result& out, const fast_options& o)
{
    // The skip thresholds and the bound's shared terms hold in
    // round-to-nearest alone: other modes take the plain kernel, which
    // builds its own table.
    if (!rounds_to_nearest()) {
        rates_plain(H, X, noise_power, k, in, out, o.fill);
        return;
    }
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp, L = dim.L, m = dim.m;
    const rate_choice& c = in.rates;
    const int workers = o.pool == nullptr ? 1 : o.pool->size();
    const noise_counts nc = counts_of(in.noise, support_size(in.probs, L), Mp, workers);
    std::unique_ptr<std::complex<double>[]> n = new_chunk_noise(nc.chunk, Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    prior_support support;
    take_support(S.get(), in.probs, in.rates.gmi ? in.labels : nullptr, L, support);
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(support.rows.get(), support.L, Mp, table);
    // A NaN or an infinity in the support's table, and one candidate (no
    // label bit), take the plain kernel on the same table.
    if (!table.finite || L == 1) {
        rates_of_table(S.get(), L, Mp, m, k.T, in, out, o.fill, n.get());
        return;
    }
    const packed_weights weights = pack_weights(support, m, table);
    const prior_entropies h = entropies_of(in.probs, in.labels, L, m, c.gmi);
    rate_accumulator sums(in.noise, m, k.T, c, h);
    // The culling engine where it may be taken, its index in the normalised
    // channel's frame, built once for both parts.
    cull_index index;
    const bool indexed = (c.mi || c.gmi || c.bound) && build_call_index(o.engine, table, H, dim.Np, index);
    const rates_call r = {support, table, weights.label_bits, index, indexed, Mp, m, o};
    if (c.mi || c.gmi)
        noise_part(r, in, nc, n.get(), sums);
    sums.finish(out);
    out.bound = c.bound ? bound_of_total(bound_part(r, c.mi || c.gmi ? nullptr : o.chosen), Mp, k.T) : std::nan("");
}
