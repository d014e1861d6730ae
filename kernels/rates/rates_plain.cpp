/*
 * Computes the rates directly, with a full pass over the candidate pairs for each noise vector.
 * rates_plain builds the table and one noise buffer for rates_of_table, which can also be called
 * with a table made elsewhere. There each vector is drawn or taken from the rule, vector_values
 * weights the logarithms from row_logs by the priors, and the accumulator gathers them in order.
 * The bound uses no noise and comes from the table alone.
 */
#include "kernels/rates/rates_plain.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/common/steps.h"
#include "kernels/lower_bound/lower_bound_plain.h"
#include "kernels/rates/rate_sums.h"
#include "noise/gauss_hermite.h"

#include <cmath>
#include <memory>

void row_logs(const complex_row_matrix s, int i, const std::complex<double>* n, int L, int Mp, int m,
              const double* p, const int* labels, double& l, double* lk)
{
    double s_i = 0.0;
    double s_k[most_label_bits];
    for (int k = 0; k < m; ++k)
        s_k[k] = 0.0;
    for (int j = 0; j < L; ++j) {
        // Skipped, not multiplied by zero: 0 * NaN from a bad row would still spoil the sum.
        if (!(p[j] > 0.0))
            continue;
        const double e = p[j] * std::exp(-pair_distance(s[i], s[j], n, Mp));
        s_i = s_i + e;
        // The XOR is 1 where two labels differ: 5 ^ 4 = 1, so that pair shares every bit but the
        // lowest. With m = 0 the labels are not read.
        for (int k = 0; k < m; ++k)
            if (((labels[i] ^ labels[j]) & label_bit_mask(k, m)) == 0)
                s_k[k] = s_k[k] + e;
    }
    // Each filter names the same terms as the sum beside it, so that a sum too small for a plain
    // logarithm can be formed again from the same candidates.
    l = row_log(s_i, s, i, n, L, Mp, {nullptr, 0, p});
    for (int k = 0; k < m; ++k)
        lk[k] = row_log(s_k[k], s, i, n, L, Mp, {labels, label_bit_mask(k, m), p});
}

namespace {

// The values of one noise vector n: a = sum_i p_i l_i and, with bits,
// g[k] = sum_i p_i (l_i - l_ik), over the rows with p_i > 0.
void vector_values(const complex_row_matrix s, const std::complex<double>* n, int L, int Mp, int m,
                   const rates_input& in, bool bits, double& a, double* g)
{
    const double* p = in.probs;
    // Zero without bits, which keeps row_logs off the labels and leaves g unwritten.
    const int mb = bits ? m : 0;
    a = 0.0;
    for (int k = 0; k < mb; ++k)
        g[k] = 0.0;
    for (int i = 0; i < L; ++i) {
        if (!(p[i] > 0.0))
            continue;
        double l_i;
        double l_ik[most_label_bits];
        row_logs(s, i, n, L, Mp, mb, p, in.labels, l_i, l_ik);
        a = a + p[i] * l_i;
        for (int k = 0; k < mb; ++k)
            g[k] = g[k] + p[i] * (l_i - l_ik[k]);
    }
}

} // namespace

double bound_total_of_table(const complex_row_matrix s, const double* p, int L, int Mp)
{
    double total = 0.0;
    for (int i = 0; i < L; ++i) {
        if (!(p[i] > 0.0))
            continue;
        // For a finite table the term j = i has distance 0 and adds p[i] itself, so the logarithm
        // below gets a positive argument.
        double inner = 0.0;
        for (int j = 0; j < L; ++j) {
            if (p[j] > 0.0)
                inner = inner + p[j] * std::exp(-0.5 * bound_distance(s[i], s[j], Mp));
        }
        total = total + p[i] * std::log(inner);
    }
    return total;
}

void rates_of_table(const complex_row_matrix s, int L, int Mp, int m, int T, const rates_input& in,
                    rates_result& out, noise_fill fill, std::complex<double>* n)
{
    const rate_choice& c = in.rates;
    const prior_entropies h = entropies_of(in.probs, in.labels, L, m, c.gmi);
    // Made even for the bound alone, since finish() also supplies the entropy and the NaNs of the
    // rates not asked for.
    rate_accumulator sums(in.noise, m, T, c, h);
    if (c.mi || c.gmi) {
        const int Q = in.noise.quadrature;
        double x[quadrature_points_max];
        double w[quadrature_points_max];
        if (Q > 0) {
            gauss_hermite(Q, x, w);
            scaled_weights(Q, w, w);
        }
        // The product rule grows as a power of Q: 4 points over 2 complex dimensions, 4 real ones,
        // make 4^4 = 256 nodes.
        const std::int64_t count = Q > 0 ? quadrature_node_count(Q, Mp) : in.noise.draws;
        double g[most_label_bits];
        for (std::int64_t t = 0; t < count; ++t) {
            // Draws keep weight 1. Both branches overwrite the one buffer n, so its energy and
            // values must be taken before the next pass.
            double omega = 1.0;
            if (Q > 0)
                omega = quadrature_node(t, Q, Mp, x, w, n);
            else
                fill(n, noise_scale, Mp);
            const double e = noise_energy(n, Mp);
            double a = 0.0;
            vector_values(s, n, L, Mp, m, in, c.gmi, a, g);
            sums.add(omega, e, a, g);
        }
    }
    sums.finish(out);
    // finish() does not set the bound, so it is written here, as NaN when not asked for.
    out.bound = c.bound ? bound_of_total(bound_total_of_table(s, in.probs, L, Mp), Mp, T) : std::nan("");
}

void rates_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k,
                 const rates_input& in, rates_result& out, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(k);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(dim.Mp);
    complex_rows S(build_received_table(H, X, noise_power, dim.L, dim.Mp, dim.Np), dim.L);
    rates_of_table(S.get(), dim.L, dim.Mp, dim.m, k.T, in, out, fill, n.get());
    n.reset();
    S.release();
}
