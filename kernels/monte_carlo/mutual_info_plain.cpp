/*
 * Estimates the mutual information by direct summation, with L * L exponentials per draw.
 * mutual_info_plain prepares the noise vector and the received table, and mutual_info_of_table can
 * also be entered with a table that already exists.
 */
#include "kernels/monte_carlo/mutual_info_plain.h"

#include "core/dimensions.h"
#include "core/received_table.h"

#include <cmath>
#include <memory>

double mutual_info_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                         const kernel_dims& k, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int L = dim.L;

    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    const double result = mutual_info_of_table(S.get(), n.get(), sim_num, L, Mp, k.Ns, k.T, k.bits, fill);
    n.reset();
    S.release();
    return result;
}

double mutual_info_of_table(const complex_row_matrix s, std::complex<double>* n, int sim_num, int L, int Mp,
                            int Ns, int T, int bits, noise_fill fill)
{
    double E = 0.0;
    double A = 0.0;
    for (int t = 1; t <= sim_num; ++t) {
        // Called once per draw and in draw order, so a source that keeps state gives the same
        // samples to another kernel that fills draw by draw.
        fill(n, noise_scale, Mp);
        const double e_t = noise_energy(n, Mp);
        E = E + e_t;
        // The rows are summed per draw before they reach A; adding them to A directly would change
        // the rounding.
        double a_t = 0.0;
        for (int i = 0; i < L; ++i) {
            double s_i = 0.0;
            for (int j = 0; j < L; ++j)
                s_i = s_i + std::exp(-pair_distance(s[i], s[j], n, Mp));
            a_t = a_t + row_log(s_i, s, i, n, L, Mp);
        }
        A = A + a_t;
    }
    return mutual_info_result(A, E, sim_num, L, T, Ns, bits);
}
