// The measured rates against sorvane's shipped kernel: the whole call
// (least squares, the full sample covariance, whitening, the kernel) on
// samples drawn from the workload's link, and sorvane's kernel on the same
// link, paired; the shipped kernel's bits checked against the plain one's
// on a part of the samples. The targets: 10^6 samples of SISO 64-QAM (mi
// and gmi) in at most half a second, and the mi of a sample of 4 x 4 16-QAM
// at 25 dB within twice sorvane's time for one row and draw.
#include "bench/modes/modes.h"
#include "bench/timing.h"
#include "core/received_table.h"
#include "kernels/measured/measured.h"
#include "kernels/measured/measured_call.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/monte_carlo/mutual_info_fast.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct measured_workload {
    workload w;
    double snr;
    int n;            // samples
    double seconds;   // the call's target, 0 for none
    double per_row;   // the target against sorvane per row and draw, 0 for none
};

std::vector<measured_workload> measured_workloads()
{
    return {
        {{"64-QAM SISO (L=64)", 1, 1, 64, 2000}, 15.0, 1000000, 0.5, 0.0},
        {{"64-QAM SISO (L=64)", 1, 1, 64, 2000}, 30.0, 1000000, 0.5, 0.0},
        {{"16-QAM 4x4 (L=65536)", 4, 4, 16, 1}, 25.0, 10000, 0.0, 2.0},
    };
}

// Samples y = H x_c + sqrt(noise_power) n, c uniform, n ~ CN(0, I).
struct samples {
    std::vector<std::complex<double>> y;
    std::vector<int> sent;
};
samples draw_samples(const bench_problem& p, int L, int n, double noise_power)
{
    std::mt19937_64 gen(7);
    std::normal_distribution<double> normal(0.0, std::sqrt(0.5 * noise_power));
    samples s;
    const int M = static_cast<int>(p.rows.H.size()), N = static_cast<int>(p.rows.H[0].size());
    for (int k = 0; k < n; ++k) {
        const int c = static_cast<int>(gen() % static_cast<unsigned>(L));
        s.sent.push_back(c);
        for (int r = 0; r < M; ++r) {
            std::complex<double> v = 0.0;
            for (int q = 0; q < N; ++q)
                v += p.rows.H[r][q] * p.rows.X[c][q];
            s.y.push_back(v + std::complex<double>(normal(gen), normal(gen)));
        }
    }
    return s;
}

// The plain and the shipped kernel on the first `count` samples in the
// whitened frame of the true channel (Sigma = noise_power I).
bool same_as_plain(const bench_problem& p, const samples& s, int count, double noise_power, simd_path path)
{
    const used_dimensions d = derive_used_dimensions(p.dims);
    matrices a(p.rows);
    complex_rows S(build_received_table(a.H.get(), a.X.get(), noise_power, d.L, d.Mp, d.Np), d.L);
    const double sigma = std::sqrt(noise_power);
    std::vector<std::complex<double>> y(s.y.begin(), s.y.begin() + static_cast<std::ptrdiff_t>(count) * d.Mp);
    for (std::complex<double>& v : y)
        v = std::complex<double>(v.real() / sigma, v.imag() / sigma);
    std::vector<double> probs(d.L, 1.0 / d.L);
    std::vector<int> labels(d.L);
    for (int i = 0; i < d.L; ++i)
        labels[i] = i;
    const measured_input in = {y.data(), s.sent.data(), count, probs.data(), labels.data(), 0, {true, true, false}};
    std::vector<double> bits_plain(d.m), bits_fast(d.m);
    rates_result plain, fast;
    plain.per_bit = bits_plain.data();
    fast.per_bit = bits_fast.data();
    measured_plain(S.get(), d.L, d.Mp, d.m, p.dims.T, in, plain);
    measured_fast(S.get(), a.H.get(), d.L, d.Mp, d.Np, d.m, p.dims.T, in, fast, {path});
    return std::memcmp(&plain.mi, &fast.mi, sizeof(double)) == 0 &&
           std::memcmp(&plain.gmi, &fast.gmi, sizeof(double)) == 0 &&
           std::memcmp(bits_plain.data(), bits_fast.data(), d.m * sizeof(double)) == 0;
}

// The whole call with estimated H and Sigma: mi, and with gmi the bit
// metric too.
double measured_call(const bench_problem& p, const samples& s, complex_row_matrix X, bool gmi, simd_path path)
{
    const used_dimensions d = derive_used_dimensions(p.dims);
    std::vector<double> probs(d.L, 1.0 / d.L);
    std::vector<int> labels(d.L);
    for (int i = 0; i < d.L; ++i)
        labels[i] = i;
    std::vector<std::complex<double>> H(d.Mp * d.Np), Sigma(d.Mp * d.Mp);
    std::vector<double> per_bit(d.m);
    const measured_problem mp = {s.y.data(), s.sent.data(), static_cast<int>(s.sent.size()), X, p.dims,
                                 probs.data(), labels.data(), nullptr, noise_model::full, nullptr, 1.0, false, 0,
                                 {true, gmi, false}};
    measured_outcome out;
    out.rates.per_bit = per_bit.data();
    out.channel = H.data();
    out.noise = Sigma.data();
    fast_options o;
    o.path = path;
    measured_rates(mp, out, o);
    return out.rates.mi;
}

} // namespace

int measured_mode(const bench_options& o)
{
    std::printf("the whole call (estimated H and Sigma) for mi against sorvane's kernel, and for mi and gmi\n"
                "against sorvane_gmi's, paired medians; per row: the call's time per sample over the kernel's\n"
                "per row and draw\n");
    std::printf("%-22s %4s %8s %10s %10s %10s %10s %10s %10s %s\n", "workload", "SNR", "samples", "mi ms",
                "sorvane", "per row", "mi+gmi ms", "gmi", "per row", "bits");
    bool identical = true, met = true;
    for (const measured_workload& mw : measured_workloads()) {
        if (std::string(mw.w.name).rfind(o.only_workload, 0) != 0)
            continue;
        const bench_problem p = make_bench_problem(mw.w);
        const used_dimensions d = derive_used_dimensions(p.dims);
        const double np = std::pow(10.0, -mw.snr / 10.0);
        const int n = o.check ? 200 : mw.n;
        const samples s = draw_samples(p, d.L, n, np);
        const int draws = o.check ? 1 : mw.w.draws;
        const simd_path path = o.path;
        const std::vector<int> labels = candidate_labels(d.L);
        std::vector<double> per_bit(d.m);
        double* bits = per_bit.data();
        const int* l = labels.data();
        const std::vector<kernel_fn> kernels = {
            [=](complex_row_matrix H, complex_row_matrix X) {
                return mutual_info_fast(H, X, np, draws, p.dims, {path});
            },
            [&](complex_row_matrix, complex_row_matrix X) { return measured_call(p, s, X, false, path); },
            [=](complex_row_matrix H, complex_row_matrix X) {
                return gmi_fast(H, X, np, draws, p.dims, l, bits, {path});
            },
            [&](complex_row_matrix, complex_row_matrix X) { return measured_call(p, s, X, true, path); },
        };
        const side_by_side r = measure(p, o.check ? 1 : 3, kernels, nullptr);
        // Time per sample over time per row and draw.
        const double rows = static_cast<double>(d.L) * draws;
        const double per_row = r.paired_ratio(1, 0) * rows / n;
        const double per_row_gmi = r.paired_ratio(3, 2) * rows / n;
        const bool same = same_as_plain(p, s, n < 2000 ? n : 2000, np, path);
        const bool ok = (mw.seconds == 0.0 || r.runs[3].seconds <= mw.seconds) &&
                        (mw.per_row == 0.0 || per_row <= mw.per_row);
        identical = identical && same;
        met = met && ok;
        std::printf("%-22s %4.0f %8d %10.1f %10.1f %9.2fx %10.1f %10.1f %9.2fx %s%s\n", mw.w.name, mw.snr, n,
                    1e3 * r.runs[1].seconds, 1e3 * r.runs[0].seconds, per_row, 1e3 * r.runs[3].seconds,
                    1e3 * r.runs[2].seconds, per_row_gmi, same ? "identical" : "DIFFERENT",
                    o.check || ok ? "" : "  (target missed)");
        std::fflush(stdout);
    }
    std::printf("\n%s\n", identical ? "the shipped kernel's bits equal the plain kernel's" : "MEASURED RESULTS DIFFER");
    if (!o.check)
        std::printf("targets (SISO 64-QAM call <= 0.5 s; 4x4 16-QAM per sample <= 2x sorvane per row): %s\n",
                    met ? "every target met" : "A SPEED TARGET MISSED");
    return identical && (o.check || met) ? 0 : 1;
}
