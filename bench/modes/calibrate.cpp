// The engines' costs behind the automatic choice: on the table the kernels
// build, the row-sum engine's time per pair (L^2 per draw) and the culling
// walk's time per unit of work (cull_work), one draw (Monte Carlo, and the
// bit metric with Gray labels) and the bound; their ratio is the row-sum
// engine's cost per pair in units of work (see simd/culling/cull_choice.cpp).
#include "bench/indexed_table.h"
#include "bench/modes/modes.h"
#include "bench/timing.h"
#include "simd/culling/cull_choice.h"
#include "simd/dispatch/engines.h"

#include <cmath>
#include <cstdio>

namespace {

enum class calibrated { bound, mc, bit_metric };

// The two engines on one indexed table, one after the other; the printed
// row of their costs.
void calibrate_kernel(const workload& w, double snr, const indexed_table& t, const packed_label_bits& B,
                      calibrated k, simd_path path)
{
    const engine_set& e = engines_of(path);
    const packed_table& table = t.table;
    std::vector<double> sums((t.d.m + 2) * static_cast<std::size_t>(table.stride));
    double* const floors = sums.data() + (t.d.m + 1) * static_cast<std::ptrdiff_t>(table.stride);
    const auto t0 = clock_type::now();
    if (k == calibrated::bit_metric)
        e.rows_gmi(table, B, 1, t.n_re.data(), t.n_im.data(), sums.data(), floors);
    else if (k == calibrated::mc)
        e.rows_mc(table, 1, t.n_re.data(), t.n_im.data(), sums.data(), floors);
    else
        e.rows_bound(table, sums.data(), floors);
    const auto t1 = clock_type::now();
    cull_stats stats;
    if (k == calibrated::bit_metric)
        e.cull_gmi(t.index, table, B, 1, t.n_re.data(), t.n_im.data(), t.N, sums.data(), nullptr, &stats);
    else if (k == calibrated::mc)
        e.cull_mc(t.index, table, 1, t.n_re.data(), t.n_im.data(), t.N, sums.data(), nullptr, &stats);
    else
        e.cull_bound(t.index, table, sums.data(), nullptr, &stats);
    const auto t2 = clock_type::now();
    const double pairs = static_cast<double>(t.d.L) * t.d.L;
    const double row_sum = seconds_between(t0, t1) / pairs;
    const double work = seconds_between(t1, t2) / cull_work(stats);
    std::printf("%-28s %-14s %4.0f %15.3f %12.3f %12.4f %10.4f\n", w.name,
                k == calibrated::bit_metric ? "sorvane_gmi x1" : k == calibrated::mc ? "sorvane x1" : "sorvane_floor",
                snr, 1e9 * row_sum, 1e9 * work, row_sum / work, cull_work(stats) / pairs);
}

} // namespace

int calibrate_mode(const bench_options& o)
{
    std::printf("%-28s %-14s %4s %15s %12s %12s %10s\n", "workload", "kernel", "SNR", "row-sum ns/pair",
                "cull ns/work", "work/pair", "pairs/work");
    const std::vector<calibrated> kernels = o.gmi ? std::vector<calibrated>{calibrated::bit_metric}
                                                  : std::vector<calibrated>{calibrated::bound, calibrated::mc};
    for (const workload& w : calibration_workloads()) {
        const bench_problem p = make_bench_problem(w, o.gmi);
        for (double snr : {10.0, 20.0, 30.0}) {
            const indexed_table t(p, std::pow(10.0, -snr / 10.0));
            const std::vector<int> labels = candidate_labels(t.d.L);
            packed_label_bits B;
            const std::unique_ptr<double[]> bits = new_packed_label_bits(labels.data(), t.d.L, t.d.m, B);
            for (calibrated k : kernels)
                calibrate_kernel(w, snr, t, B, k, o.path);
        }
    }
    return 0;
}
