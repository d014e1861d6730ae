/*
 * Turns a workload, a kernel and an SNR into a row_call, times up to four variants of that kernel
 * on the same problem and prints the outcome as one table row. engine_table drives the loops;
 * measure_row lists the variants in a fixed order, and print_row and note_speed read the runs by
 * those same indices, so the order must not change in one place alone. Bits and speed are judged
 * apart: a difference in bits makes the result false, while a missed speed target is only printed.
 * The lowest automatic ratio is gathered across rows and becomes a target of its own at the end.
 */
#include "bench/engine_table.h"

#include "bench/memory_accounting.h"
#include "bench/sampled_rows.h"
#include "bench/timing.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/monte_carlo/mutual_info_plain.h"
#include "simd/culling/cull_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One row of the table: a workload's kernel (Monte Carlo or the bound) at
// an SNR in dB.
struct row_call {
    const workload& w;
    const bench_problem& p;
    bool mc;
    int draws;   // 0 for the bound
    double snr;
    // Falls as the SNR rises: 20 dB gives 10^-2 = 0.01, and -5 dB about 3.16.
    double noise_power() const { return std::pow(10.0, -snr / 10.0); }
};

// The shipped kernel of the row on an engine; out receives the engine it took.
kernel_fn shipped(const row_call& c, simd_path path, sum_engine engine, sum_engine* out)
{
    // The lambdas capture these locals by value, so the returned kernel does not depend on c
    // staying alive. The pointer out is copied too, so what it points to must outlive every run.
    const double noise_power = c.noise_power();
    const int draws = c.draws;
    const kernel_dims dims = c.p.dims;
    if (c.mc)
        return [=](complex_row_matrix H, complex_row_matrix X) {
            return mutual_info_fast(H, X, noise_power, draws, dims, {path, fill_gauss_noise, engine, out});
        };
    return [=](complex_row_matrix H, complex_row_matrix X) {
        return lower_bound_fast(H, X, noise_power, dims, {path, fill_gauss_noise, engine, out});
    };
}

kernel_fn plain(const row_call& c)
{
    const double noise_power = c.noise_power();
    const int draws = c.draws;
    const kernel_dims dims = c.p.dims;
    if (c.mc)
        return [=](complex_row_matrix H, complex_row_matrix X) {
            return mutual_info_plain(H, X, noise_power, draws, dims);
        };
    return [=](complex_row_matrix H, complex_row_matrix X) { return lower_bound_plain(H, X, noise_power, dims); };
}

// What a row measured: runs 0 to 3 are the plain kernel, the row-sum
// engine, the automatic choice and culling.
struct row_result {
    side_by_side m;
    sum_engine chosen = sum_engine::row_sums;
    bool identical = true;
    // Text, because a large table shows an estimate marked with ~ in place of a measured time.
    std::string plain_ms;
};

row_result measure_row(const row_call& c, const bench_options& o)
{
    row_result r;
    // The check leaves the row-sum engine to the automatic choice (which
    // takes it below L = 1,024 and where culling does not pay) and to the
    // tests.
    const std::vector<kernel_fn> kernels = {
        o.large ? kernel_fn() : plain(c), o.check ? kernel_fn() : shipped(c, o.path, sum_engine::row_sums, nullptr),
        shipped(c, o.path, sum_engine::automatic, &r.chosen), shipped(c, o.path, sum_engine::culling, nullptr)};
    const exp_floor_call floor = {c.noise_power(), c.draws};
    r.m = measure(c.p, repeats_of(o), kernels, !o.check && !o.large ? &floor : nullptr);
    // With o.large slot 0 holds an empty kernel, so the row-sum engine's value becomes the
    // reference.
    const double reference = o.large ? r.m.runs[1].value : r.m.runs[0].value;
    // Comparing bytes instead of using == tells +0 from -0 and lets a NaN match the same NaN. In a
    // check slot 1 holds no kernel and is passed over.
    for (std::size_t k = 1; k < 4; ++k)
        r.identical = r.identical && (k == 1 && o.check ? true
                                      : std::memcmp(&reference, &r.m.runs[k].value, sizeof(double)) == 0);
    char text[32];
    // The large tables' plain kernel: estimated from sampled rows, which
    // are compared with the culling engine's.
    if (o.large) {
        const sampled_plain s = plain_on_sampled_rows(c.p, c.noise_power(), c.mc, o.path);
        // One differing sampled row marks the whole result as different, even where the final
        // values agree.
        r.identical = r.identical && s.identical;
        std::snprintf(text, sizeof text, "~%.0f", 1e3 * s.seconds);
    } else {
        std::snprintf(text, sizeof text, "%.3f", 1e3 * r.m.runs[0].seconds);
    }
    r.plain_ms = text;
    return r;
}

std::string kernel_name(const row_call& c)
{
    char kernel[32];
    // The bound's format has no conversion, so printf ignores the draws: 8 draws give "sorvane
    // x8", the bound just "sorvane_floor".
    std::snprintf(kernel, sizeof kernel, c.mc ? "sorvane x%d" : "sorvane_floor", c.draws);
    return kernel;
}

void print_header()
{
    std::printf("row-sum: the row-sum engine alone; auto: the automatic choice (engine: the one it took); cull: "
                "the culling engine forced; x: the row-sum engine's time over it, the median of each round's ratio\n\n");
    // These widths must match the ones in print_row, or the headings drift away from their
    // figures.
    std::printf("%-27s %-14s %4s %10s %10s %10s %-7s %10s %7s %7s %10s %11s %8s %s\n", "workload", "kernel", "SNR",
                "plain ms", "row-sum ms", "auto ms", "eng.", "cull ms", "auto x", "cull x", "exp floor", "row-sum MiB",
                "cull MiB", "bits");
}

void print_row(const row_call& c, const row_result& r, bool check)
{
    const measured &row_sum = r.m.runs[1], &automatic = r.m.runs[2], &cull = r.m.runs[3];
    char row_sum_ms[32], auto_x[32], cull_x[32], floor_ms[32];
    // A "-" format ignores its argument, so a figure that was not measured prints as a dash.
    std::snprintf(floor_ms, sizeof floor_ms, r.m.floor_seconds > 0 ? "%.3f" : "-", 1e3 * r.m.floor_seconds);
    std::snprintf(row_sum_ms, sizeof row_sum_ms, check ? "-" : "%.3f", 1e3 * row_sum.seconds);
    // Above 1 the automatic choice was the faster: 10 ms against 4 ms in a round counts as 2.50.
    std::snprintf(auto_x, sizeof auto_x, check ? "-" : "%.2fx", r.m.paired_ratio(1, 2));
    std::snprintf(cull_x, sizeof cull_x, check ? "-" : "%.2fx", r.m.paired_ratio(1, 3));
    // In a check the row-sum MiB column takes the automatic choice's peak, as slot 1 has no run.
    std::printf("%-27s %-14s %4.0f %10s %10s %10.3f %-7s %10.3f %7s %7s %10s %11s %8s %s\n", c.w.name,
                kernel_name(c).c_str(), c.snr, r.plain_ms.c_str(), row_sum_ms, 1e3 * automatic.seconds,
                engine_name(r.chosen), 1e3 * cull.seconds, auto_x, cull_x, floor_ms,
                mib(check ? automatic.peak : row_sum.peak).c_str(), mib(cull.peak).c_str(),
                r.identical ? "identical" : "DIFFERENT");
    std::fflush(stdout);
}

// The row's speed target, if it has one; the automatic choice's slowest
// ratio over the rows where it may cull (below cull_min_candidates it is
// the row-sum engine itself, call for call).
void note_speed(const row_call& c, const row_result& r, target_list& targets, double& slowest)
{
    // Needs the row-sum times, which a check does not take, so engine_table calls this only
    // outside a check.
    const double auto_ratio = r.m.paired_ratio(1, 2);
    const double goal = speed_goal(c.w.name, c.mc, c.snr);
    if (goal > 0.0) {
        char what[128];
        std::snprintf(what, sizeof what, "%s %s, %.0f dB (automatic)", kernel_name(c).c_str(), c.w.name, c.snr);
        targets.push_back({what, auto_ratio, goal});
    }
    if (c.p.rows.X.size() >= static_cast<std::size_t>(cull_min_candidates))
        slowest = std::min(slowest, auto_ratio);
}

} // namespace

// Anything but culling reads as row-sum, sum_engine::automatic included.
const char* engine_name(sum_engine e) { return e == sum_engine::culling ? "cull" : "row-sum"; }

bool engine_table(const bench_options& o, const std::vector<workload>& workloads, const std::vector<double>& snrs,
                  target_list& targets)
{
    print_header();
    bool all_identical = true;
    // HUGE_VAL stands for "no row counted yet". If no row reaches cull_min_candidates it stays,
    // and no slowest-row target is added below.
    double slowest = HUGE_VAL;
    for (const workload& w : workloads) {
        // A prefix test: "16-QAM" keeps "16-QAM 4x4" but not "256-QAM 2x2", and an empty
        // only_workload keeps every name.
        if (std::string(w.name).compare(0, o.only_workload.size(), o.only_workload) != 0)
            continue;
        // Each row_call holds a reference to p, so p has to live through both inner loops.
        const bench_problem p = make_bench_problem(w);
        for (int mc = 0; mc < 2; ++mc) {
            // A check caps the draws at 2, so 200 becomes 2 and 1 stays 1; the bound gets 0.
            const int draws = mc ? (o.check ? std::min(w.draws, 2) : w.draws) : 0;
            for (double snr : snrs) {
                const row_call c = {w, p, mc != 0, draws, snr};
                const row_result r = measure_row(c, o);
                all_identical = all_identical && r.identical;
                if (!o.check)
                    note_speed(c, r, targets, slowest);
                print_row(c, r, o.check);
            }
        }
    }
    std::printf("\n%s\n\n", all_identical ? "all results bit-identical" : "RESULTS DIFFER");
    if (!o.check) {
        if (slowest < HUGE_VAL)
            targets.push_back({"automatic choice, its slowest row (L >= 1,024)", slowest, slowest_row_goal});
        print_targets(targets);
    }
    return all_identical;
}
