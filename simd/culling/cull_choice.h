// Which engine adds a call's row sums: the row-sum engine, which forms every
// distance but shares differences between draws and rows (and, for the
// bound, exponentials between two rows), or the culling engine, which
// leaves out whole nodes of columns. Both give the plain kernels' bits; the
// choice changes only the time, and it is made from counts alone, never
// from a clock, so that the same call takes the same engine on every run.
//
// The rule (automatic): the row-sum engine below cull_min_candidates
// candidates, on a table the index is not built for (cull_index_applies)
// and where the noise is not below cull_coordinate_limit; otherwise a probe
// walks every cull_probe_step-th lane group of the call's first batch and
// counts its work (cull_work: evaluated columns plus weighted box tests,
// per lane group). Culling is taken where that work stays below
// cull_pays_below times the row-sum engine's for the same lanes, estimated
// as row_sum_work_per_pair pairs' worth per (row, draw, column); the probe
// stops as soon as it passes that limit.
#pragma once

#include "simd/culling/cull_index.h"
#include "simd/culling/groups.h"

#include <complex>
#include <cstddef>

enum class sum_engine {
    automatic,   // chosen in the call by the rule above
    row_sums,    // the row-sum engine
    culling,     // the culling engine wherever its index is built
};

constexpr int cull_min_candidates = 1024;
// A prime, so that the sampled rows' candidate entries run through all
// their values: with a power of two (every 64th group of eight rows, rows
// 512 k .. 512 k + 7) the low entries of the lexicographic index would be
// the same in every sampled group, at one edge of a QAM lattice, whose rows
// have fewer near neighbours and cheaper walks.
constexpr int cull_probe_step = 61;
constexpr double cull_pays_below = 0.8;

// The call's index where the culling engine may be taken (named, or
// automatic from cull_min_candidates on) and the table allows it: built in
// the frame of H (Mp x Np); false where the call keeps the row-sum engine.
// Memory is taken in a guarded region.
bool build_call_index(sum_engine engine, const packed_table& table, const std::complex<double>* const* H, int Np,
                      cull_index& index);
// Counts that index into `plan` wherever it may be built: the engine
// allows it and 1 <= Mp <= cull_max_dimensions (the table's values, which
// may yet keep the row-sum engine, are not known before it is made).
void plan_call_index(memory_plan& plan, sum_engine engine, int L, int Mp);

// The largest |part| of `count` noise values split into parts: the
// noise_bound of the walk's margin.
double largest_noise_part(const double* n_re, const double* n_im, std::ptrdiff_t count);

// The row-sum engine's time per pair in units of the culling walk's time
// per evaluated column of a lane group (calibrated once, see the .cpp).
double row_sum_work_per_pair(bool monte_carlo, int Mp);
// The same for the bit metric's row-sum engine.
double gmi_row_sum_work_per_pair(int Mp);

// The probe's sample for a call whose sampled lane groups cover `walks`
// (row, draw) walks of L columns each, and the verdict from its outcome:
// the hook for any kernel that sums rows of exponentials of distances (a
// kernel with its own cost per pair passes it in place of
// row_sum_work_per_pair).
cull_sample probe_sample(double sampled_walks, int L, double work_per_pair);
bool culling_pays(bool probe_complete, const cull_stats& probe, const cull_sample& sample);

// The sampled walks of the probe: (row, draw) walks of every
// cull_probe_step-th of `groups` lane groups of `lanes` lanes, padded lanes
// counted.
double sampled_walks(long long groups, int lanes);

// The choice of a kernel that sums in batches of noise draws (sorvane,
// sorvane_gmi): a batch culls where the call's index is built, its noise
// lies below cull_coordinate_limit and the engine is culling, named or
// taken by the probe on the first such batch and kept for the call.
class batch_choice {
public:
    batch_choice(sum_engine engine, bool indexed)
        : indexed_(indexed), decided_(engine != sum_engine::automatic), culls_(engine == sum_engine::culling)
    {
    }
    // A batch of `count` draws over L candidates with largest noise part
    // noise_bound; probe(sample, stats) walks the sample's groups and
    // returns whether it completed.
    template <class Probe>
    bool culls(double noise_bound, int L, int count, double work_per_pair, const Probe& probe)
    {
        if (!indexed_ || !(noise_bound < cull_coordinate_limit))
            return false;
        if (!decided_) {
            const cull_sample sample =
                probe_sample(sampled_walks(cull_group_count(L, count), cull_lanes_for_draws(count)), L, work_per_pair);
            cull_stats stats;
            const bool complete = probe(sample, stats);
            culls_ = culling_pays(complete, stats, sample);
            decided_ = true;
        }
        return culls_;
    }

private:
    bool indexed_, decided_, culls_;
};
