// The bit-metric kernels with Gray labels: plain, shipped and the shipped
// sorvane on the same draws against the speed targets, and where culling
// may be taken (L = 4,096) the row-sum engine, the automatic choice and
// forced culling side by side.
#include "bench/engine_table.h"
#include "bench/memory_accounting.h"
#include "bench/modes/modes.h"
#include "bench/timing.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/bit_metric/gmi_plain.h"
#include "kernels/monte_carlo/mutual_info_fast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One row of a bit-metric table: a Gray-labelled workload at an SNR in dB.
struct gmi_row_call {
    const workload& w;
    const bench_problem& p;
    const std::vector<int>& labels;
    int m;       // label bits
    int draws;
    double snr;
    double noise_power() const { return std::pow(10.0, -snr / 10.0); }
};

struct row_verdict {
    bool identical;
    bool met;   // the row's speed target, where it has one
};

// The plain bit metric, the shipped one and the shipped sorvane, in turn;
// the bit metrics write their per-bit parts to per_bit.
row_verdict gmi_row(const gmi_row_call& c, const bench_options& o, std::vector<double>& per_bit)
{
    const double np = c.noise_power();
    const int draws = c.draws;
    const kernel_dims dims = c.p.dims;
    const int* labels = c.labels.data();
    double* part = per_bit.data();
    const simd_path path = o.path;
    const std::vector<kernel_fn> kernels = {
        [=](complex_row_matrix H, complex_row_matrix X) { return gmi_plain(H, X, np, draws, dims, labels, part); },
        [=](complex_row_matrix H, complex_row_matrix X) {
            return gmi_fast(H, X, np, draws, dims, labels, part, {path});
        },
        [=](complex_row_matrix H, complex_row_matrix X) { return mutual_info_fast(H, X, np, draws, dims, {path}); },
    };
    const std::vector<measured> r = measure(c.p, o.check ? 1 : 5, kernels, nullptr).runs;
    row_verdict v;
    v.identical = std::memcmp(&r[0].value, &r[1].value, sizeof(double)) == 0;
    // The targets: at least 3x the plain kernel's speed at -5 dB and 10x at
    // 30 dB, at most twice sorvane's time at -5 dB.
    const double ratio = r[0].seconds / r[1].seconds, vs = r[1].seconds / r[2].seconds;
    v.met = c.snr == -5.0 ? ratio >= 3.0 && vs <= 2.0 : c.snr == 30.0 ? ratio >= 10.0 : true;
    char kernel[32];
    std::snprintf(kernel, sizeof kernel, "sorvane_gmi x%d", draws);
    std::printf("%-29s %-16s %4.0f %10.3f %10.3f %5.2fx %10.3f %8.2fx %9s %8s %s%s\n", c.w.name, kernel, c.snr,
                1e3 * r[0].seconds, 1e3 * r[1].seconds, ratio, 1e3 * r[2].seconds, vs, mib(r[0].peak).c_str(),
                mib(r[1].peak).c_str(), v.identical ? "identical" : "DIFFERENT",
                o.check || v.met ? "" : "  (target missed)");
    return v;
}

// The table of gmi_row over the workloads at -5, 10 and 30 dB.
row_verdict gmi_table(const bench_options& o)
{
    std::printf("%-29s %-16s %4s %10s %10s %6s %10s %9s %9s %8s %s\n", "workload", "kernel", "SNR", "plain ms",
                "shipped ms", "ratio", "sorvane ms", "vs sorv.", "plain MiB", "ship MiB", "bits");
    row_verdict all = {true, true};
    for (const workload& w : gmi_workloads()) {
        const bench_problem p = make_bench_problem(w, true);
        const used_dimensions d = derive_used_dimensions(p.dims);
        const int m = d.Np * p.dims.bits;
        const std::vector<int> labels = candidate_labels(d.L);
        std::vector<double> per_bit(m);
        const int draws = o.check ? std::min(w.draws, 3) : w.draws;
        for (double snr : {-5.0, 10.0, 30.0}) {
            const row_verdict v = gmi_row({w, p, labels, m, draws, snr}, o, per_bit);
            all.identical = all.identical && v.identical;
            all.met = all.met && v.met;
        }
    }
    return all;
}

// The row-sum engine, the automatic choice and forced culling in turn, each
// result and per-bit part against one plain run; true if all are
// bit-identical. slowest: the automatic choice's smallest paired ratio.
bool gmi_cull_row(const gmi_row_call& c, const bench_options& o, double& slowest)
{
    const double np = c.noise_power();
    const int draws = c.draws;
    const kernel_dims dims = c.p.dims;
    const int* labels = c.labels.data();
    const simd_path path = o.path;
    // per_bit[0]: the plain kernel's; 1 to 3 those of the engines.
    std::vector<std::vector<double>> per_bit(4, std::vector<double>(c.m));
    sum_engine chosen = sum_engine::automatic;
    const auto shipped = [&](sum_engine engine, int k, sum_engine* out) -> kernel_fn {
        double* part = per_bit[k].data();
        return [=](complex_row_matrix H, complex_row_matrix X) {
            return gmi_fast(H, X, np, draws, dims, labels, part, {path, fill_gauss_noise, engine, out});
        };
    };
    const measured plain = run_once(c.p, [&](complex_row_matrix H, complex_row_matrix X) {
        return gmi_plain(H, X, np, draws, dims, labels, per_bit[0].data());
    });
    const side_by_side r = measure(c.p, o.check ? 1 : 5,
                                   {shipped(sum_engine::row_sums, 1, nullptr), shipped(sum_engine::automatic, 2, &chosen),
                                    shipped(sum_engine::culling, 3, nullptr)},
                                   nullptr);
    bool identical = true;
    for (int k = 1; k <= 3; ++k) {
        identical = identical && std::memcmp(&plain.value, &r.runs[k - 1].value, sizeof(double)) == 0;
        identical = identical && std::memcmp(per_bit[0].data(), per_bit[k].data(), c.m * sizeof(double)) == 0;
    }
    if (!o.check)
        slowest = std::min(slowest, r.paired_ratio(0, 1));
    char kernel[32], auto_x[32], cull_x[32];
    std::snprintf(kernel, sizeof kernel, "sorvane_gmi x%d", draws);
    std::snprintf(auto_x, sizeof auto_x, o.check ? "-" : "%.2fx", r.paired_ratio(0, 1));
    std::snprintf(cull_x, sizeof cull_x, o.check ? "-" : "%.2fx", r.paired_ratio(0, 2));
    std::printf("%-30s %-14s %4.0f %10.3f %10.3f %10.3f %-7s %10.3f %7s %7s %s\n", c.w.name, kernel, c.snr,
                1e3 * plain.seconds, 1e3 * r.runs[0].seconds, 1e3 * r.runs[1].seconds, engine_name(chosen),
                1e3 * r.runs[2].seconds, auto_x, cull_x, identical ? "identical" : "DIFFERENT");
    std::fflush(stdout);
    return identical;
}

// The table of gmi_cull_row over the L = 4,096 workloads, eight draws (a
// check: three, at -5 and 30 dB alone).
bool gmi_cull_table(const bench_options& o, double& slowest)
{
    std::printf("\n%-30s %-14s %4s %10s %10s %10s %-7s %10s %7s %7s %s\n", "workload", "kernel", "SNR", "plain ms",
                "row-sum ms", "auto ms", "eng.", "cull ms", "auto x", "cull x", "bits");
    bool identical_all = true;
    const std::vector<double> snrs = o.check ? std::vector<double>{-5.0, 30.0}
                                             : std::vector<double>{-5.0, 10.0, 20.0, 30.0, 40.0};
    for (const workload& w : gmi_cull_workloads()) {
        const bench_problem p = make_bench_problem(w, true);
        const used_dimensions d = derive_used_dimensions(p.dims);
        const std::vector<int> labels = candidate_labels(d.L);
        const int draws = o.check ? 3 : w.draws;
        for (double snr : snrs)
            identical_all = gmi_cull_row({w, p, labels, d.Np * p.dims.bits, draws, snr}, o, slowest) && identical_all;
    }
    return identical_all;
}

} // namespace

bool gmi_tables(const bench_options& o)
{
    const row_verdict v = gmi_table(o);
    double slowest = HUGE_VAL;
    const bool identical_all = gmi_cull_table(o, slowest) && v.identical;
    std::printf("\n%s\n", identical_all ? "all bit-metric results bit-identical" : "BIT-METRIC RESULTS DIFFER");
    bool met = v.met;
    if (!o.check) {
        const bool fast_enough = slowest >= slowest_row_goal;
        std::printf("automatic choice, its slowest bit-metric row at L = 4,096: %.2fx the row-sum engine (goal %.2fx)%s\n",
                    slowest, slowest_row_goal, fast_enough ? "" : "  (target missed)");
        met = met && fast_enough;
        std::printf("%s\n", met ? "every speed target met" : "A SPEED TARGET MISSED");
    }
    return identical_all && (o.check || met);
}

int gmi_mode(const bench_options& o) { return gmi_tables(o) ? 0 : 1; }
