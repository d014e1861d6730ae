#include "simd/culling/cull_choice.h"

#include "core/complex_rows.h"

#include <cmath>
#include <vector>

namespace {

bool may_cull(sum_engine engine, int L)
{
    return engine == sum_engine::culling || (engine == sum_engine::automatic && L >= cull_min_candidates);
}

} // namespace

bool build_call_index(sum_engine engine, const packed_table& table, const std::complex<double>* const* H, int Np,
                      cull_index& index)
{
    if (!may_cull(engine, table.L) || !cull_index_applies(table))
        return false;
    std::vector<double> frame;
    guarded_creation([&] { frame = channel_frame(H, table.Mp, Np); }, cull_index_memory);
    build_cull_index(table, frame.data(), cull_tree_leaf, cull_tree_fan, index);
    return true;
}

void plan_call_index(memory_plan& plan, sum_engine engine, int L, int Mp)
{
    if (may_cull(engine, L) && Mp >= 1 && Mp <= cull_max_dimensions)
        plan_cull_index(plan, L, Mp, cull_tree_leaf, cull_tree_fan);
}

double largest_noise_part(const double* n_re, const double* n_im, std::ptrdiff_t count)
{
    double bound = 0.0;
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const double a = std::fabs(n_re[k]), b = std::fabs(n_im[k]);
        bound = a > bound ? a : bound;
        bound = b > bound ? b : bound;
    }
    return bound;
}

// Calibration (kernel_bench --calibrate, AVX2+FMA, glibc 2.36, GCC 12, on
// the shared build machine, an AMD EPYC): for each kernel the row-sum
// engine's time per pair divided by the culling walk's time per unit of
// work, on 64-QAM 2x2 and 16-QAM 8x3 (L = 4096) and 256-QAM 2x2, 16-QAM
// 4x4 and QPSK 8x8 (L = 65,536) at 10, 20 and 30 dB, in two runs. The
// ratio falls with the SNR (the row-sum engine skips more, the walk's fixed
// costs per group weigh more); the rule takes the smallest of both runs for
// each kernel and class of M' (bound: 0.045 at M' = 2, 256-QAM 30 dB; 0.031
// at M' = 4, 16-QAM 4x4 30 dB; 0.035 from M' = 5, QPSK 8x8 30 dB; Monte
// Carlo: 0.084 at M' = 2, 256-QAM 30 dB; 0.064 at M' = 4, 16-QAM 4x4
// 30 dB; 0.058 from M' = 5, 16-QAM 8x3 30 dB), so that it underestimates
// the row-sum engine's cost wherever it errs and keeps it near the break
// even point, where either engine costs about the same.
double row_sum_work_per_pair(bool monte_carlo, int Mp)
{
    if (monte_carlo)
        return Mp <= 2 ? 0.084 : Mp <= 4 ? 0.064 : 0.058;
    return Mp <= 2 ? 0.045 : Mp <= 4 ? 0.031 : 0.035;
}

// The bit metric's, calibrated the same way (kernel_bench --calibrate
// --gmi, one draw, labels in the candidates' Gray order, the same five
// tables at 10, 20 and 30 dB, two runs): both engines carry the m + 1 sums
// of each row, and the smallest ratios are 0.062 at M' = 2 (64-QAM 2x2,
// 30 dB), 0.075 at M' = 4 (16-QAM 4x4, 20 dB) and 0.068 from M' = 5
// (16-QAM 8x3, 30 dB).
double gmi_row_sum_work_per_pair(int Mp)
{
    return Mp <= 2 ? 0.062 : Mp <= 4 ? 0.075 : 0.068;
}

double sampled_walks(long long groups, int lanes)
{
    const long long sampled = (groups + cull_probe_step - 1) / cull_probe_step;
    return static_cast<double>(lanes) * static_cast<double>(sampled);
}

cull_sample probe_sample(double walks, int L, double work_per_pair)
{
    return {cull_probe_step, cull_pays_below * work_per_pair * walks * static_cast<double>(L)};
}

bool culling_pays(bool probe_complete, const cull_stats& probe, const cull_sample& sample)
{
    return probe_complete && cull_work(probe) <= sample.work_limit;
}
