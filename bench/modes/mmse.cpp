// The MMSE kernel against sorvane's shipped kernel on the same draws
// (paired: every run after the same seed, the two kernels of a row in turn,
// round after round), with the plain MMSE kernel's bits checked. The
// target: mmse_fast at most 2x mutual_info_fast's time.
#include "bench/modes/modes.h"
#include "bench/timing.h"
#include "kernels/mmse/mmse_fast.h"
#include "kernels/mmse/mmse_plain.h"
#include "kernels/monte_carlo/mutual_info_fast.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double mmse_goal = 2.0;

std::vector<workload> mmse_workloads()
{
    return {
        {"16-QAM 2x2 (L=256)", 2, 2, 16, 200},
        {"QPSK 4x4 (L=256)", 4, 4, 4, 200},
    };
}

struct row_outcome {
    bool identical;
    bool met;
};

// The bits of mi and E of the plain and the shipped kernel after the same
// seed.
bool same_as_plain(const bench_problem& p, double np, int draws, simd_path path)
{
    const int Np = p.dims.Ns * p.dims.T;
    std::vector<std::complex<double>> E_plain(Np * Np), E_fast(Np * Np);
    matrices a(p.rows), b(p.rows);
    std::srand(noise_seed);
    const double mi_plain = mmse_plain(a.H.get(), a.X.get(), np, draws, p.dims, E_plain.data());
    std::srand(noise_seed);
    const double mi_fast = mmse_fast(b.H.get(), b.X.get(), np, draws, p.dims, E_fast.data(), {path});
    return std::memcmp(&mi_plain, &mi_fast, sizeof mi_plain) == 0 &&
           std::memcmp(E_plain.data(), E_fast.data(), E_plain.size() * sizeof E_plain[0]) == 0;
}

row_outcome mmse_row(const workload& w, const bench_problem& p, double snr, const bench_options& o)
{
    const int draws = o.check ? 3 : w.draws;
    const double np = std::pow(10.0, -snr / 10.0);
    const kernel_dims dims = p.dims;
    const simd_path path = o.path;
    const int Np = dims.Ns * dims.T;
    std::vector<std::complex<double>> E(Np * Np);
    std::complex<double>* e = E.data();
    const std::vector<kernel_fn> kernels = {
        [=](complex_row_matrix H, complex_row_matrix X) { return mutual_info_fast(H, X, np, draws, dims, {path}); },
        [=](complex_row_matrix H, complex_row_matrix X) { return mmse_fast(H, X, np, draws, dims, e, {path}); },
    };
    const side_by_side r = measure(p, o.check ? 1 : repeats_of(o), kernels, nullptr);
    const double x = r.paired_ratio(1, 0);
    row_outcome v;
    // sorvane's mi bit for bit (the same seed), and the plain MMSE kernel's bits.
    v.identical = std::memcmp(&r.runs[0].value, &r.runs[1].value, sizeof(double)) == 0 &&
                  same_as_plain(p, np, o.check ? 3 : 20, path);
    v.met = x <= mmse_goal;
    std::printf("%-22s %4.0f %10.3f %10.3f %7.3fx %s%s\n", w.name, snr, 1e3 * r.runs[0].seconds,
                1e3 * r.runs[1].seconds, x, v.identical ? "identical" : "DIFFERENT",
                o.check || v.met ? "" : "  (target missed)");
    std::fflush(stdout);
    return v;
}

} // namespace

int mmse_mode(const bench_options& o)
{
    std::printf("%d draws a row (3 for a check); paired medians, the same draws for both kernels\n",
                mmse_workloads()[0].draws);
    std::printf("%-22s %4s %10s %10s %8s %s\n", "workload", "SNR", "sorvane ms", "mmse ms", "ratio", "bits");
    bool identical = true, met = true;
    const std::vector<double> snrs = !o.only_snr.empty() ? o.only_snr : std::vector<double>{-5.0, 10.0, 30.0};
    for (const workload& w : mmse_workloads()) {
        const bench_problem p = make_bench_problem(w);
        for (double snr : snrs) {
            const row_outcome v = mmse_row(w, p, snr, o);
            identical = identical && v.identical;
            met = met && v.met;
        }
    }
    std::printf("\n%s\n", identical ? "mi equal to sorvane's and mi, E equal to the plain MMSE kernel's"
                                    : "MMSE RESULTS DIFFER");
    if (!o.check)
        std::printf("mmse within %.1fx of sorvane's time: %s\n", mmse_goal,
                    met ? "every target met" : "A SPEED TARGET MISSED");
    return identical && (o.check || met) ? 0 : 1;
}
