/*
 * Turns per-vector values into rates and standard errors. The entropies are formed first and
 * handed to the accumulator, whose add() feeds the call's sums and the current batch's; a full
 * batch is reduced to three rates and cleared. The call's total and the batches go through the
 * same rates_of_sums, so their rates follow one formula. finish() is meant for after the last
 * add().
 */
#include "kernels/rates/rate_sums.h"

#include "core/errors.h"
#include "core/ln2.h"
#include "kernels/common/steps.h"

#include <cmath>
#include <cstddef>

namespace {

const char* const batch_memory = "not enough memory for the batches' rates";

// -(p ln p) / ln 2 summed as the entropies are: p = 0 adds nothing.
double entropy_term(double sum, double p) { return p > 0.0 ? sum + p * std::log(p) : sum; }

std::int64_t batch_end(const rate_noise& noise, int b)
{
    // Widened before the product, which can exceed an int. With 10 draws and 3 batches the ends
    // are 3, 6 and 10, so the last batch ends exactly at the last draw.
    return static_cast<std::int64_t>(b + 1) * noise.draws / noise.batches;
}

// sqrt(sum_b (r_b - mean)^2 / (B (B - 1))), r_b = v[3 b + c].
double standard_error(const double* v, int B, int c)
{
    double sum = 0.0;
    for (int b = 0; b < B; ++b)
        sum = sum + v[3 * static_cast<std::ptrdiff_t>(b) + c];
    const double mean = sum / B;
    double squares = 0.0;
    for (int b = 0; b < B; ++b) {
        const double d = v[3 * static_cast<std::ptrdiff_t>(b) + c] - mean;
        squares = squares + d * d;
    }
    // Needs B >= 2: one batch would give 0/0. The product is formed in double, so a large B cannot
    // overflow an int.
    return std::sqrt(squares / (static_cast<double>(B) * (B - 1.0)));
}

} // namespace

prior_entropies entropies_of(const double* p, const int* labels, int L, int m, bool bits)
{
    const double ln2 = result_ln2();
    prior_entropies h;
    double sum = 0.0;
    for (int i = 0; i < L; ++i)
        sum = entropy_term(sum, p[i]);
    // 0 - x, not -x: a point mass's entropy is +0.
    h.H = 0.0 - sum / ln2;
    // Without bits the loop never runs, so labels may be null and the bit entropies stay 0.
    for (int k = 0; bits && k < m; ++k) {
        double ones = 0.0;
        double zeros = 0.0;
        for (int i = 0; i < L; ++i) {
            if ((labels[i] & label_bit_mask(k, m)) != 0)
                ones = ones + p[i];
            else
                zeros = zeros + p[i];
        }
        // An even split, zeros = ones = 0.5, sums to ln 0.5 and gives 1 bit; a bit that is
        // constant under the priors gives 0.
        h.bit[k] = 0.0 - entropy_term(entropy_term(0.0, zeros), ones) / ln2;
    }
    return h;
}

rate_values rates_of_sums(const rate_sums& s, const prior_entropies& h, int m, int T, const rate_choice& c,
                          double* per_bit)
{
    const double ln2 = result_ln2();
    const double nan = std::nan("");
    rate_values r = {nan, nan, nan};
    if (c.mi)
        r.mi = 0.0 - (s.E / s.W + s.A / s.W) / (static_cast<double>(T) * ln2);
    if (c.gmi) {
        double hb = 0.0;
        for (int k = 0; k < m; ++k)
            hb = hb + h.bit[k];
        // What the label bits' separate entropies leave of H(p). Four equally likely candidates
        // with labels 0..3 have H = 2 and two bit entropies of 1, so g starts at 0.
        double g = h.H - hb;
        for (int k = 0; k < m; ++k) {
            per_bit[k] = h.bit[k] - (s.G[k] / s.W) / ln2;
            g = g + per_bit[k];
        }
        r.gmi = g / T;
        // T * gmi is back in bits per H(p): a gmi of H(p)/T makes the bracket 0 and ngmi 1.
        r.ngmi = 1.0 - (h.H - T * r.gmi) / m;
    }
    return r;
}

double bound_of_total(double total, int Mp, int T)
{
    return (-(total / ln_2) - static_cast<double>(Mp) * bound_kappa()) / T;
}

rate_accumulator::rate_accumulator(const rate_noise& noise, int m, int T, const rate_choice& c,
                                   const prior_entropies& h)
    : noise_(noise), m_(m), T_(T), choice_(c), h_(h)
{
    // add() raises W only for draws, so the rule's divisor has to be set here.
    if (noise_.quadrature > 0)
        total_.W = 1.0;
    if (noise_.batches > 0) {
        guarded_creation([&] { batch_rates_.reset(new double[3 * static_cast<std::ptrdiff_t>(noise_.batches)]); },
                         batch_memory);
        // The first end must stand before the first add(), which compares against it.
        batch_end_ = batch_end(noise_, 0);
    }
}

void rate_accumulator::add(double omega, double e, double a, const double* g)
{
    // One lambda serves both sets of sums, so they get the same operations. Without gmi, g is not
    // read.
    const auto take = [&](rate_sums& s) {
        s.A = s.A + omega * a;
        s.E = s.E + omega * e;
        for (int k = 0; choice_.gmi && k < m_; ++k)
            s.G[k] = s.G[k] + omega * g[k];
        if (noise_.draws > 0)
            s.W = s.W + 1.0;
    };
    take(total_);
    if (noise_.batches > 0) {
        take(batch_);
        // t_ counts from 0, so t_ + 1 is the number of vectors taken so far; an end of 3 closes
        // the batch at t_ = 2.
        if (t_ + 1 == batch_end_)
            close_batch();
    }
    ++t_;
}

void rate_accumulator::close_batch()
{
    // Scratch space: a batch's per-bit parts are dropped and just its three rates are kept.
    double per_bit[most_label_bits];
    const rate_values r = rates_of_sums(batch_, h_, m_, T_, choice_, per_bit);
    const std::ptrdiff_t at = 3 * static_cast<std::ptrdiff_t>(b_);
    batch_rates_[at] = r.mi;
    batch_rates_[at + 1] = r.gmi;
    batch_rates_[at + 2] = r.ngmi;
    // Clears W along with the sums, so the next batch divides by its own count.
    batch_ = rate_sums();
    ++b_;
    if (b_ < noise_.batches)
        batch_end_ = batch_end(noise_, b_);
}

void rate_accumulator::finish(rates_result& out)
{
    const rate_values r = rates_of_sums(total_, h_, m_, T_, choice_, out.per_bit);
    out.mi = r.mi;
    out.gmi = r.gmi;
    out.ngmi = r.ngmi;
    out.entropy = h_.H / T_;
    const double nan = std::nan("");
    out.mi_se = nan;
    out.gmi_se = nan;
    out.ngmi_se = nan;
    if (noise_.batches > 0) {
        const int B = noise_.batches;
        // The choice is tested first because batch_rates_ is allocated without values, and a call
        // for the bound alone closes no batch to fill it.
        out.mi_se = choice_.mi ? standard_error(batch_rates_.get(), B, 0) : nan;
        out.gmi_se = choice_.gmi ? standard_error(batch_rates_.get(), B, 1) : nan;
        out.ngmi_se = choice_.gmi ? standard_error(batch_rates_.get(), B, 2) : nan;
    }
}

void plan_rate_accumulator(memory_plan& plan, const rate_noise& noise)
{
    if (noise.batches > 0)
        plan.add(batch_memory, sizeof(double), {3, noise.batches});
}
