#include "cull_choice.h"

#include "row_sums.h"

#include <cmath>

// Calibration (kernel_bench --calibrate on the machine of the benchmark
// table: AVX2+FMA, glibc 2.36, GCC 12): the row-sum engine's time per pair
// at 30 dB, where it is cheapest, divided by the forced culling walk's time
// per unit of work over the L = 65,536 workloads at 20 and 30 dB. Taking
// the engine's cheapest pairs makes the rule lean towards it near the break
// even point, where either engine costs about the same.
double row_sum_work_per_pair(bool monte_carlo, int Mp)
{
    if (monte_carlo)
        return Mp <= 2 ? 0.06 : Mp <= 4 ? 0.06 : 0.06;
    return Mp <= 2 ? 0.03 : Mp <= 4 ? 0.03 : 0.03;
}

double sampled_walks(long long groups)
{
    const long long sampled = (groups + cull_probe_step - 1) / cull_probe_step;
    return 4.0 * static_cast<double>(sampled);
}

cull_sample probe_sample(double walks, int L, double work_per_pair)
{
    return {cull_probe_step, cull_pays_below * work_per_pair * walks * static_cast<double>(L)};
}

bool culling_pays(bool probe_complete, const cull_stats& probe, const cull_sample& sample)
{
    return probe_complete && cull_work(probe) <= sample.work_limit;
}

long long mc_cull_groups(int L, int D)
{
    return D >= 3 ? static_cast<long long>(L) * ((D + 3) / 4) : static_cast<long long>(D) * ((L + 3) / 4);
}

cull_entries cull_sums_of(simd_path path)
{
#if SORVANE_X86_PATHS
    if (path == simd_path::avx2_exp)
        return {mc_cull_sums_avx2_fma, bound_cull_sums_avx2_fma};
    if (path == simd_path::sse2_exp)
        return {mc_cull_sums_sse2_exp, bound_cull_sums_sse2_exp};
    if (path == simd_path::sse2)
        return {mc_cull_sums_sse2, bound_cull_sums_sse2};
#else
    (void)path;
#endif
    return {mc_cull_sums_generic, bound_cull_sums_generic};
}
