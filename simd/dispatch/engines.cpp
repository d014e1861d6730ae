/*
 * Maps a path to its set of entry points, and fills the bound's inner sums with one of two
 * engines, letting a sampled walk decide unless the caller has already named culling or gave no
 * index.
 */
#include "simd/dispatch/engines.h"

#include "simd/culling/cull_choice.h"

const engine_set& engines_of(simd_path path)
{
    switch (path) {
#if SORVANE_X86_PATHS
    case simd_path::sse2: return engines_sse2;
    case simd_path::sse2_vexp: return engines_sse2_vexp;
    case simd_path::avx2_fma_vexp: return engines_avx2_fma_vexp;
#endif
    default: return engines_generic;
    }
}

sum_engine bound_inner_sums(const engine_set& e, const packed_table& S, const cull_index* index, sum_engine engine,
                            double* inner)
{
    bool culls = false;
    if (index != nullptr) {
        culls = engine == sum_engine::culling;
        if (!culls) {
            const cull_sample sample = probe_sample(sampled_walks(cull_bound_groups(S.L), cull_bound_lanes), S.L,
                                                    row_sum_work_per_pair(false, S.Mp));
            cull_stats probe;
            const bool complete = e.cull_bound(*index, S, inner, &sample, &probe);
            culls = culling_pays(complete, probe, sample);
        }
        // The probe wrote its sampled groups' sums alone, so the whole walk still has to run;
        // without a sample it has no limit to stop at, and its result is ignored.
        if (culls)
            e.cull_bound(*index, S, inner, nullptr, nullptr);
    }
    if (!culls)
        e.rows_bound(S, inner, inner + S.stride);
    return culls ? sum_engine::culling : sum_engine::row_sums;
}
