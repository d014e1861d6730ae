// The rates kernel against the uniform kernels on the same draws (paired:
// every run after the same seed, the kernels of a row in turn, round after
// round): with Maxwell-Boltzmann priors, the MI alone against sorvane's
// shipped kernel and the GMI alone against sorvane_gmi's; and one call for
// the MI, the GMI and the bound (uniform priors) against sorvane_gmi's call
// plus sorvane_floor's. The targets: priors at most 1.15x the uniform
// kernel's time, the one call at most 1.1x the two.
#include "bench/modes/modes.h"
#include "bench/timing.h"
#include "kernels/bit_metric/gmi_fast.h"
#include "kernels/lower_bound/lower_bound_fast.h"
#include "kernels/monte_carlo/mutual_info_fast.h"
#include "kernels/rates/rates_fast.h"
#include "kernels/rates/rates_plain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double priors_goal = 1.15;
constexpr double one_call_goal = 1.1;

std::vector<workload> rates_workloads()
{
    return {
        {"16-QAM 2x2 Gray (L=256,m=8)", 2, 2, 16, 200},
        {"256-QAM 1x1 Gray (L=256,m=8)", 1, 1, 256, 200},
    };
}

// p_i proportional to exp(-nu |x_i|^2) over the candidates' energies.
std::vector<double> maxwell_boltzmann(const bench_problem& p, int L, double nu)
{
    std::vector<double> q(L);
    double sum = 0.0;
    for (int i = 0; i < L; ++i) {
        double e = 0.0;
        for (const cplx& x : p.rows.X[i])
            e += std::norm(x);
        q[i] = std::exp(-nu * e);
        sum += q[i];
    }
    for (double& v : q)
        v /= sum;
    return q;
}

// One rates_fast call on the row's draws; returns its first rate asked for.
struct rates_call_of {
    const std::vector<double>& probs;
    const std::vector<int>& labels;
    int draws;
    rate_choice rates;
    std::vector<double>& per_bit;
    kernel_fn fn(double np, const kernel_dims& dims, simd_path path) const
    {
        const rates_input in{probs.data(), labels.data(), {draws, 0, 0}, rates};
        double* part = per_bit.data();
        return [=](complex_row_matrix H, complex_row_matrix X) {
            rates_result r{};
            r.per_bit = part;
            rates_fast(H, X, np, dims, in, r, {path});
            return in.rates.mi ? r.mi : in.rates.gmi ? r.gmi : r.bound;
        };
    }
};

struct row_outcome {
    bool identical;
    bool met;
};

// The paired ratios of one workload at one SNR, printed as a row.
row_outcome rates_row(const workload& w, const bench_problem& p, double snr, const bench_options& o)
{
    const used_dimensions d = derive_used_dimensions(p.dims);
    const int L = d.L, m = d.m, draws = o.check ? 3 : w.draws;
    const double np = std::pow(10.0, -snr / 10.0);
    const kernel_dims dims = p.dims;
    const simd_path path = o.path;
    const std::vector<int> labels = candidate_labels(L);
    const std::vector<double> shaped = maxwell_boltzmann(p, L, 1.0), uniform(L, 1.0 / L);
    std::vector<double> part(m), part_gmi(m), part_all(m);
    const kernel_fn mi_uniform = [=](complex_row_matrix H, complex_row_matrix X) {
        return mutual_info_fast(H, X, np, draws, dims, {path});
    };
    const kernel_fn gmi_uniform = [&, np, draws, dims, path](complex_row_matrix H, complex_row_matrix X) {
        return gmi_fast(H, X, np, draws, dims, labels.data(), part_gmi.data(), {path});
    };
    // sorvane_gmi's call, then sorvane_floor's on fresh matrices of its own.
    const kernel_fn two_calls = [&, np, draws, dims, path](complex_row_matrix H, complex_row_matrix X) {
        const double g = gmi_fast(H, X, np, draws, dims, labels.data(), part_gmi.data(), {path});
        matrices fresh(p.rows);
        return g + lower_bound_fast(fresh.H.get(), fresh.X.get(), np, dims, {path});
    };
    const std::vector<kernel_fn> kernels = {
        mi_uniform,
        rates_call_of{shaped, labels, draws, {true, false, false}, part}.fn(np, dims, path),
        gmi_uniform,
        rates_call_of{shaped, labels, draws, {false, true, false}, part}.fn(np, dims, path),
        two_calls,
        rates_call_of{uniform, labels, draws, {true, true, true}, part_all}.fn(np, dims, path),
    };
    const side_by_side r = measure(p, o.check ? 1 : repeats_of(o), kernels, nullptr);
    const double mi_x = r.paired_ratio(1, 0), gmi_x = r.paired_ratio(3, 2), all_x = r.paired_ratio(5, 4);
    // The bits of the shaped call of every rate against the plain kernel.
    std::vector<double> plain_part(m), fast_part(m);
    const rates_input in{shaped.data(), labels.data(), {draws, 0, 0}, {}};
    const auto field_bits = [&](bool plain, std::vector<double>& bits) {
        matrices fresh(p.rows);
        rates_result out{};
        out.per_bit = bits.data();
        std::srand(noise_seed);
        if (plain)
            rates_plain(fresh.H.get(), fresh.X.get(), np, dims, in, out);
        else
            rates_fast(fresh.H.get(), fresh.X.get(), np, dims, in, out, {path});
        return std::vector<double>{out.mi, out.gmi, out.ngmi, out.bound, out.entropy};
    };
    const std::vector<double> a = field_bits(true, plain_part), b = field_bits(false, fast_part);
    row_outcome v;
    v.identical = std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0 &&
                  std::memcmp(plain_part.data(), fast_part.data(), m * sizeof(double)) == 0;
    v.met = mi_x <= priors_goal && gmi_x <= priors_goal && all_x <= one_call_goal;
    std::printf("%-30s %4.0f %9.3f %9.3f %6.3fx %9.3f %9.3f %6.3fx %9.3f %9.3f %6.3fx %s%s\n", w.name, snr,
                1e3 * r.runs[0].seconds, 1e3 * r.runs[1].seconds, mi_x, 1e3 * r.runs[2].seconds,
                1e3 * r.runs[3].seconds, gmi_x, 1e3 * r.runs[4].seconds, 1e3 * r.runs[5].seconds, all_x,
                v.identical ? "identical" : "DIFFERENT", o.check || v.met ? "" : "  (target missed)");
    std::fflush(stdout);
    return v;
}

} // namespace

int rates_mode(const bench_options& o)
{
    std::printf("%d draws a row (3 for a check); priors Maxwell-Boltzmann, nu = 1 on unit-energy points\n",
                rates_workloads()[0].draws);
    std::printf("%-30s %4s %9s %9s %7s %9s %9s %7s %9s %9s %7s %s\n", "workload", "SNR", "MI ms", "MI+p ms",
                "priors", "GMI ms", "GMI+p ms", "priors", "G+F ms", "rates ms", "1 call", "bits");
    bool identical = true, met = true;
    const std::vector<double> snrs = !o.only_snr.empty() ? o.only_snr : std::vector<double>{-5.0, 10.0, 30.0};
    for (const workload& w : rates_workloads()) {
        const bench_problem p = make_bench_problem(w, true);
        for (double snr : snrs) {
            const row_outcome v = rates_row(w, p, snr, o);
            identical = identical && v.identical;
            met = met && v.met;
        }
    }
    std::printf("\n%s\n", identical ? "all rates bit-identical to the plain kernel" : "RATES DIFFER");
    if (!o.check)
        std::printf("priors (MI, GMI) within %.2fx of the uniform kernels, one call within %.2fx of gmi + floor: %s\n",
                    priors_goal, one_call_goal, met ? "every target met" : "A SPEED TARGET MISSED");
    return identical && (o.check || met) ? 0 : 1;
}
