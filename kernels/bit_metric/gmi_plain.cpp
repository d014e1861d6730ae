/*
 * Estimates the bit-metric rate by direct summation over all candidate pairs. Each draw refills
 * the noise buffer, sums every row of the received table in full and per label bit, and adds the
 * differences of the logarithms into per-bit totals, which gmi_result turns into rates. gmi_plain
 * creates the buffer and the table first, while gmi_fast enters at gmi_plain_draws with its own.
 */
#include "kernels/bit_metric/gmi_plain.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/bit_metric/gmi_steps.h"

#include <cmath>
#include <memory>

double gmi_plain_draws(const complex_row_matrix s, int L, int Mp, int m, int T, int sim_num, const int* labels,
                       double* per_bit, noise_fill fill, std::complex<double>* n)
{
    // The label-bit sums of one row, and G_k and the draw's a_tk.
    std::unique_ptr<double[]> buffers;
    guarded_creation([&] { buffers.reset(new double[3 * static_cast<std::size_t>(m)]()); },
                     "not enough memory for the label-bit sums");
    double* s_k = buffers.get();
    double* a = s_k + m;
    // G alone relies on the zeroed allocation, as it runs across all draws; s_k restarts for each
    // row and a for each draw.
    double* G = a + m;

    for (int t = 1; t <= sim_num; ++t) {
        fill(n, noise_scale, Mp);
        // The draw's energy takes no part in the GMI; its check that no
        // sample is NaN ends the call as in sorvane.
        noise_energy(n, Mp);
        for (int k = 0; k < m; ++k)
            a[k] = 0.0;
        for (int i = 0; i < L; ++i) {
            double s_i = 0.0;
            for (int k = 0; k < m; ++k)
                s_k[k] = 0.0;
            for (int j = 0; j < L; ++j) {
                const double e = std::exp(-pair_distance(s[i], s[j], n, Mp));
                s_i = s_i + e;
                // Labels 5 and 4 with m = 3 differ by 1, the last bit, so e enters s_k[0] and
                // s_k[1] but not s_k[2].
                for (int k = 0; k < m; ++k)
                    if (((labels[i] ^ labels[j]) & label_bit_mask(k, m)) == 0)
                        s_k[k] = s_k[k] + e;
            }
            const double l_i = row_log(s_i, s, i, n, L, Mp);
            // The difference is taken before the addition, as in draw_bit_logs: another grouping
            // could round differently and break the bit-for-bit match.
            for (int k = 0; k < m; ++k)
                a[k] = a[k] + (l_i - row_log(s_k[k], s, i, n, L, Mp, {labels, label_bit_mask(k, m)}));
        }
        for (int k = 0; k < m; ++k)
            G[k] = G[k] + a[k];
    }
    return gmi_result(G, m, sim_num, L, T, per_bit);
}

double gmi_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, const kernel_dims& k,
                 const int* labels, double* per_bit, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(k);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(dim.Mp);
    complex_rows S(build_received_table(H, X, noise_power, dim.L, dim.Mp, dim.Np), dim.L);
    const double result = gmi_plain_draws(S.get(), dim.L, dim.Mp, dim.m, k.T, sim_num, labels, per_bit, fill,
                                          n.get());
    n.reset();
    S.release();
    return result;
}
