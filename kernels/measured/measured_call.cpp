// The measured rates of a call. The search for s maximises mi(s) over
// u = ln s: mi is concave in s (minus a log-sum-exp of affine functions of
// s, plus an affine one), so it is unimodal in u, and a golden-section
// search on a bracket of u finds its maximum. The bracket grows from
// [-ln 2, ln 2] by golden steps until mi falls on both sides, within
// [-s_log_limit, s_log_limit] (mi may grow towards H(p) as s grows, where
// the auxiliary channel separates the samples perfectly: the search ends
// where mi is flat to rounding, or at the limit); it is then narrowed until
// its width in u is at most s_tolerance. Every evaluation is one kernel call on the same samples, so
// the search is deterministic.
#include "kernels/measured/measured_call.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/measured/measured.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

const char* const samples_memory = "not enough memory for the whitened samples";

// The search's range of ln s: s from 2^-40 to 2^40.
constexpr double s_log_limit = 40 * 0.6931471805599453;

// The whitened frame of a call: the samples and the channel by C^-1, before
// the division by sqrt(1/s).
struct whitened {
    std::unique_ptr<std::complex<double>[]> y;
    complex_rows H;
};

struct call_counts {
    used_dimensions dim;
    int T;
};

void take_auxiliary_channel(const measured_problem& p, const call_counts& c, measured_outcome& out,
                            whitened& w)
{
    const int Mp = c.dim.Mp, Np = c.dim.Np;
    const sample_set s = {p.y, p.sent, p.n, Mp};
    const std::ptrdiff_t HN = static_cast<std::ptrdiff_t>(Mp) * Np;
    const std::ptrdiff_t SN = static_cast<std::ptrdiff_t>(Mp) * Mp;
    if (p.channel != nullptr)
        std::copy(p.channel, p.channel + HN, out.channel);
    else
        estimate_channel(s, p.X, Np, out.channel);
    if (p.noise == noise_model::given)
        std::copy(p.noise_matrix, p.noise_matrix + SN, out.noise);
    else
        estimate_noise(s, p.X, Np, out.channel, p.noise, out.noise);
    std::unique_ptr<std::complex<double>[]> C;
    guarded_creation([&] {
        C.reset(new std::complex<double>[SN]);
        w.y.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(p.n) * Mp]);
        w.H.create(Mp, Np);
    }, samples_memory);
    noise_factor(out.noise, Mp, C.get());
    whiten_channel(C.get(), Mp, Np, out.channel, w.H.get());
    for (int k = 0; k < p.n; ++k) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(k) * Mp;
        whiten(C.get(), Mp, p.y + at, w.y.get() + at);
    }
}

// The rates at s: the table of the whitened channel and the samples, both
// divided by sqrt(1/s) as build_received_table divides by
// sqrt(noise_power); y_s and H_s are the work space.
void rates_at(double s, const measured_problem& p, const call_counts& c, const whitened& w, rate_choice rates,
              int batches, std::complex<double>* y_s, complex_row_matrix H_s, rates_result& out,
              const fast_options& o)
{
    const int Mp = c.dim.Mp, Np = c.dim.Np, L = c.dim.L;
    const double noise_power = 1.0 / s;
    const double sigma = std::sqrt(noise_power);
    for (std::ptrdiff_t e = 0; e < static_cast<std::ptrdiff_t>(p.n) * Mp; ++e)
        y_s[e] = std::complex<double>(w.y[e].real() / sigma, w.y[e].imag() / sigma);
    for (int r = 0; r < Mp; ++r)
        for (int q = 0; q < Np; ++q)
            H_s[r][q] = w.H.get()[r][q];
    complex_rows S(build_received_table(H_s, p.X, noise_power, L, Mp, Np), L);
    const measured_input in = {y_s, p.sent, p.n, p.probs, p.labels, batches, rates};
    measured_fast(S.get(), H_s, L, Mp, Np, c.dim.m, c.T, in, out, o);
}

// The s in [e^-s_log_limit, e^s_log_limit] of the largest mi, by the
// search above; mi_at(u) evaluates mi at s = e^u.
template <class Mi>
double best_s(const Mi& mi_at)
{
    const double g = 0.6180339887498949;   // (sqrt(5) - 1) / 2
    double a = -0.6931471805599453, b = 0.0, c = 0.6931471805599453;
    double fa = mi_at(a), fb = mi_at(b), fc = mi_at(c);
    // Grow towards the larger end, each new width 1/g times the last,
    // until the middle is the largest.
    while (!(fb >= fa && fb >= fc)) {
        const bool right = fc > fa;
        if (right ? c >= s_log_limit : a <= -s_log_limit)
            return std::exp(right ? c : a);
        if (right) {
            a = b, fa = fb, b = c, fb = fc;
            c = std::fmin(b + (b - a) / g, s_log_limit), fc = mi_at(c);
        } else {
            c = b, fc = fb, b = a, fb = fa;
            a = std::fmax(b - (c - b) / g, -s_log_limit), fa = mi_at(a);
        }
    }
    // Golden section on [a, c] with b inside: the larger part is split.
    while (c - a > s_tolerance) {
        const bool left = b - a > c - b;
        const double x = left ? b - (1.0 - g) * (b - a) : b + (1.0 - g) * (c - b);
        const double fx = mi_at(x);
        if (fx > fb) {
            (left ? c : a) = b;
            b = x, fb = fx;
        } else {
            (left ? a : c) = x;
        }
    }
    return std::exp(b);
}

} // namespace

void measured_rates(const measured_problem& p, measured_outcome& out, const fast_options& o)
{
    const call_counts c = {derive_used_dimensions(p.k), p.k.T};
    const int Mp = c.dim.Mp, Np = c.dim.Np;
    whitened w;
    take_auxiliary_channel(p, c, out, w);
    std::unique_ptr<std::complex<double>[]> y_s;
    complex_rows H_s;
    guarded_creation([&] {
        y_s.reset(new std::complex<double>[static_cast<std::ptrdiff_t>(p.n) * Mp]);
        H_s.create(Mp, Np);
    }, samples_memory);
    out.s = p.s;
    if (p.optimise_s) {
        double per_bit[most_label_bits];
        rates_result r;
        r.per_bit = per_bit;
        out.s = best_s([&](double u) {
            rates_at(std::exp(u), p, c, w, {true, false, false}, 0, y_s.get(), H_s.get(), r, o);
            return r.mi;
        });
    }
    rates_at(out.s, p, c, w, p.rates, p.batches, y_s.get(), H_s.get(), out.rates, o);
}

void plan_measured_rates(memory_plan& plan, const measured_problem& p)
{
    const used_dimensions dim = derive_used_dimensions(p.k);
    const int Mp = dim.Mp, Np = dim.Np;
    plan.add(samples_memory, sizeof(std::complex<double>), {Mp, Mp});
    plan.add(samples_memory, sizeof(std::complex<double>), {2, p.n, Mp});
    plan.add_complex_rows(samples_memory, Mp, Np);
    plan.add_complex_rows(samples_memory, Mp, Np);
    plan_received_table(plan, dim.L, Mp);
    const measured_input in = {p.y, p.sent, p.n, p.probs, p.labels, p.batches, p.rates};
    plan_measured(plan, dim.L, Mp, dim.m, in);
}
