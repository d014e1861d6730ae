// The shipped kernel of the measured rates. The table is cut to the
// priors' support (kernels/rates/prior_support.h), and the samples' row
// sums are the samples engine's (simd/culling/sample_walks.h): a lane a
// sample, its row and residual its own, the columns in increasing index, a
// term left out only where the skip rule or the margin lemma proves that it
// cannot change its sum. Samples go through in blocks, each ordered by its
// rows so that a lane group mostly shares one; each sample's values are then
// added to the accumulator in the samples' order. Other rounding modes, a
// non-finite table or residual, and a single candidate take the plain
// kernel.
#include "kernels/measured/measured.h"

#include "core/dimensions.h"
#include "kernels/common/steps.h"
#include "kernels/rates/prior_support.h"
#include "kernels/rates/rate_sums.h"
#include "simd/culling/cull_choice.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const char* const residuals_memory = "not enough memory for the samples' residuals";
const char* const block_memory = "not enough memory for the samples' row sums";
const char* const rows_memory = "not enough memory for the candidates' rows in the priors' support";

// The samples of a block.
constexpr int sample_block = 1 << 15;

// The residuals n_k = y_k - S_{c_k} of every sample; false where one is
// not finite.
bool residuals(const complex_row_matrix S, const measured_input& in, int Mp, std::complex<double>* n)
{
    bool finite = true;
    for (int k = 0; k < in.n; ++k) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) * Mp;
        sample_residual(in.y + at, S[in.sent[k]], Mp, n + at);
        for (int q = 0; q < Mp; ++q)
            finite = finite && std::isfinite(n[at + q].real()) && std::isfinite(n[at + q].imag());
    }
    return finite;
}

// A block's work space: its samples in row order (order[u] the sample, row
// its support row), their residuals split into parts, their row sums and
// values.
struct block_space {
    std::unique_ptr<std::uint64_t[]> key;
    std::unique_ptr<int[]> order, row;
    std::unique_ptr<double[]> re, im, sums, a, g;
    block_space(int Mp, int m)
    {
        const std::ptrdiff_t B = sample_block;
        guarded_creation([&] {
            key.reset(new std::uint64_t[B]);
            order.reset(new int[B]);
            row.reset(new int[B]);
            re.reset(new double[B * Mp]);
            im.reset(new double[B * Mp]);
            sums.reset(new double[B * (m + 1)]);
            a.reset(new double[B]);
            g.reset(new double[B * m]);
        }, block_memory);
    }
};

void plan_block_space(memory_plan& plan, int Mp, int m)
{
    plan.add(block_memory, sizeof(std::uint64_t), {sample_block});
    plan.add(block_memory, sizeof(int), {2, sample_block});
    plan.add(block_memory, sizeof(double), {2 * Mp + (m + 1) + 1 + m, sample_block});
}

// What the blocks of a call share.
struct samples_run {
    const prior_support& c;
    const packed_table& table;
    const packed_label_bits* bits;   // null without the GMI
    const cull_index* index;         // null where the call sweeps
    const engine_set& e;
    const int* support_row;          // the support row of each candidate
    const std::complex<double>* n;   // the residuals
    int Mp, m;
};

// Samples k0 .. k0 + count - 1: ordered by row, then by index (as keys
// row 2^32 + u), their parts split.
void order_block(const samples_run& r, const measured_input& in, int k0, int count, block_space& b)
{
    for (int u = 0; u < count; ++u)
        b.key[u] = static_cast<std::uint64_t>(r.support_row[in.sent[k0 + u]]) << 32 | static_cast<std::uint32_t>(u);
    std::sort(b.key.get(), b.key.get() + count);
    for (int u = 0; u < count; ++u)
        b.order[u] = k0 + static_cast<int>(b.key[u] & 0xffffffffu);
    for (int u = 0; u < count; ++u) {
        b.row[u] = r.support_row[in.sent[b.order[u]]];
        const std::complex<double>* n_k = r.n + static_cast<std::ptrdiff_t>(b.order[u]) * r.Mp;
        for (int q = 0; q < r.Mp; ++q) {
            b.re[static_cast<std::ptrdiff_t>(u) * r.Mp + q] = n_k[q].real();
            b.im[static_cast<std::ptrdiff_t>(u) * r.Mp + q] = n_k[q].imag();
        }
    }
}

// l = ln s and g_b = l - l_b of each sample of the block from its row sums,
// as measured_plain forms them, into a[k - k0] and g[(k - k0) m + b]. Where
// s_b is s itself and not below DBL_MIN, l_b = l and g_b = l - l = +0.
void sample_logs(const samples_run& r, int k0, int count, block_space& b)
{
    const prior_support& c = r.c;
    const int m = r.bits != nullptr ? r.m : 0;
    for (int u = 0; u < count; ++u) {
        const int k = b.order[u], i = b.row[u];
        const std::complex<double>* n_k = r.n + static_cast<std::ptrdiff_t>(k) * r.Mp;
        const double* s = b.sums.get() + static_cast<std::ptrdiff_t>(u) * (m + 1);
        const double l = row_log(s[0], c.rows.get(), i, n_k, c.L, r.Mp, {nullptr, 0, c.p.get()});
        b.a[k - k0] = l;
        double* g = b.g.get() + static_cast<std::ptrdiff_t>(k - k0) * r.m;
        for (int q = 0; q < m; ++q) {
            if (s[1 + q] == s[0] && s[0] >= DBL_MIN) {
                g[q] = 0.0;
                continue;
            }
            const column_filter keep = {c.labels.get(), label_bit_mask(q, m), c.p.get()};
            g[q] = l - row_log(s[1 + q], c.rows.get(), i, n_k, c.L, r.Mp, keep);
        }
    }
}

// Whether the call culls: where its index is built and the engine is
// culling, named or found by the probe to pay on the first block.
bool call_culls(const samples_run& r, const fast_options& o, int count, const block_space& b, double bound)
{
    if (r.index == nullptr || !(bound < cull_coordinate_limit))
        return false;
    if (o.engine != sum_engine::automatic)
        return o.engine == sum_engine::culling;
    // A sweep visits every column of a lane group: a quarter of a walk's
    // column per lane and column, in cull_work's units of four lanes.
    const int lanes = sample_lanes;
    const cull_sample sample = probe_sample(sampled_walks((count + lanes - 1) / lanes, lanes), r.c.L, 0.25);
    cull_stats stats;
    const bool complete = r.e.samples(r.index, r.table, r.bits, count, b.row.get(), b.re.get(), b.im.get(), bound,
                                      b.sums.get(), &sample, &stats);
    return culling_pays(complete, stats, sample);
}

void sample_part(const samples_run& r, const measured_input& in, const fast_options& o, rate_accumulator& sums)
{
    block_space b(r.Mp, r.m);
    bool decided = false, culls = false;
    for (int k0 = 0; k0 < in.n; k0 += sample_block) {
        const int count = in.n - k0 < sample_block ? in.n - k0 : sample_block;
        order_block(r, in, k0, count, b);
        const double bound = largest_noise_part(b.re.get(), b.im.get(), static_cast<std::ptrdiff_t>(count) * r.Mp);
        if (!decided) {
            culls = call_culls(r, o, count, b, bound);
            decided = true;
            if (o.chosen != nullptr)
                *o.chosen = culls ? sum_engine::culling : sum_engine::row_sums;
        }
        const bool cull = culls && bound < cull_coordinate_limit;
        r.e.samples(cull ? r.index : nullptr, r.table, r.bits, count, b.row.get(), b.re.get(), b.im.get(), bound,
                    b.sums.get(), nullptr, nullptr);
        sample_logs(r, k0, count, b);
        for (int u = 0; u < count; ++u) {
            const std::complex<double>* n_k = r.n + static_cast<std::ptrdiff_t>(k0 + u) * r.Mp;
            sums.add(1.0, noise_energy(n_k, r.Mp), b.a[u], b.g.get() + static_cast<std::ptrdiff_t>(u) * r.m);
        }
        check_cancel(o.cancel);
    }
}

} // namespace

void measured_fast(const complex_row_matrix S, const complex_row_matrix H, int L, int Mp, int Np, int m, int T,
                   const measured_input& in, rates_result& out, const fast_options& o)
{
    if (!rounds_to_nearest()) {
        measured_plain(S, L, Mp, m, T, in, out);
        return;
    }
    const rate_choice& c = in.rates;
    std::unique_ptr<std::complex<double>[]> n;
    guarded_creation([&] { n.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(in.n) * Mp]); },
                     residuals_memory);
    prior_support support;
    take_support(S, in.probs, c.gmi ? in.labels : nullptr, L, support);
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(support.rows.get(), support.L, Mp, table);
    if (!residuals(S, in, Mp, n.get()) || !table.finite || support.L == 1) {
        measured_plain(S, L, Mp, m, T, in, out);
        return;
    }
    const packed_weights weights = pack_weights(support, m, table);
    std::unique_ptr<int[]> support_row;
    guarded_creation([&] { support_row.reset(new int[L]); }, rows_memory);
    for (int i = 0, row = 0; i < L; ++i)
        support_row[i] = in.probs[i] > 0.0 ? row++ : -1;
    cull_index index;
    const bool indexed = build_call_index(o.engine, table, H, Np, index);
    const simd_path path = o.path == simd_path::automatic
                               ? choose_simd_path(static_cast<double>(support.L) * in.n)
                               : o.path;
    const samples_run r = {support, table, c.gmi ? &weights.label_bits : nullptr, indexed ? &index : nullptr,
                             engines_of(path), support_row.get(), n.get(), Mp, m};
    const prior_entropies h = entropies_of(in.probs, in.labels, L, m, c.gmi);
    rate_accumulator sums({in.n, 0, in.batches}, m, T, c, h);
    sample_part(r, in, o, sums);
    sums.finish(out);
    out.bound = std::nan("");
}

void plan_measured(memory_plan& plan, int L, int Mp, int m, const measured_input& in)
{
    const int Ls = support_size(in.probs, L);
    plan.add(residuals_memory, sizeof(std::complex<double>), {in.n, Mp});
    plan_support(plan, Ls, in.rates.gmi);
    plan_packed_table(plan, Ls, Mp);
    plan_packed_priors(plan, Ls);
    if (in.rates.gmi)
        plan_packed_label_bits(plan, Ls, m);
    plan.add(rows_memory, sizeof(int), {L});
    plan_call_index(plan, sum_engine::automatic, Ls, Mp);
    plan_block_space(plan, Mp, m);
    plan_rate_accumulator(plan, {in.n, 0, in.batches});
}
