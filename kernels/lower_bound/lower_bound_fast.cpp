#include "kernels/lower_bound/lower_bound_fast.h"

#include "core/received_table.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "simd/culling/cull_choice.h"
#include "simd/culling/cull_index.h"
#include "simd/dispatch/engines.h"
#include "simd/engine/packed_table.h"
#include "simd/engine/rounding_mode.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace {
const char* const inner_sums_memory = "not enough memory for the inner sums";
} // namespace

void plan_lower_bound(memory_plan& plan, const kernel_dims& k, sum_engine engine)
{
    const used_dimensions dim = derive_used_dimensions(k);
    plan_received_table(plan, dim.L, dim.Mp);
    plan_packed_table(plan, dim.L, dim.Mp);
    plan.add(inner_sums_memory, sizeof(double), {2, padded_count(dim.L)});
    plan_call_index(plan, engine, dim.L, dim.Mp);
}

double lower_bound_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                        const fast_options& o)
{
    if (!rounds_to_nearest())
        return lower_bound_plain(H, X, noise_power, k);
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int L = dim.L;
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);

    // The packed copy of S, which alone is read from here on, then the inner
    // sums and their skip thresholds.
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    // A NaN or an infinity in the table takes the plain kernel (see
    // mutual_info_fast).
    if (!table.finite)
        return lower_bound_of_table(S.get(), L, Mp, k.Ns, k.Nr, k.T, k.bits);
    S.release();
    std::unique_ptr<double[]> inner;
    guarded_creation([&] { inner.reset(new double[2 * static_cast<std::ptrdiff_t>(table.stride)]); },
                     inner_sums_memory);
    const simd_path path = o.path == simd_path::automatic ? choose_simd_path(static_cast<double>(L) * L) : o.path;
    // The culling engine's index, where it may be taken, in the normalised
    // channel's frame.
    cull_index index;
    const bool indexed = build_call_index(o.engine, table, H, dim.Np, index);
    const sum_engine taken =
        bound_inner_sums(engines_of(path), table, indexed ? &index : nullptr, o.engine, inner.get());
    if (o.chosen != nullptr)
        *o.chosen = taken;

    double total = 0.0;
    for (int i = 0; i < L; ++i)
        total = total + std::log(inner[i]);
    return lower_bound_result(total, L, k.Ns, k.Nr, k.T, k.bits);
}
