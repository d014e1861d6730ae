/*
 * Computes the same estimate as mutual_info_fast with one scalar exponential for each pair of rows
 * in each draw, so L = 16 costs 256 per draw. E gathers the noise energies and A the row
 * logarithms until mutual_info_result combines them.
 */
#include "mutual_info_plain.h"

#include "core/dimensions.h"
#include "core/received_table.h"

#include <cmath>
#include <memory>

double mutual_info_plain(complex_row_matrix H, complex_row_matrix X, double noise_power,
                         int sim_num, int Ns, int Nr, int T, int bits, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int Mp = dim.Mp;
    const int L = dim.L;

    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    const complex_row_matrix s = S.get();

    double E = 0.0;
    double A = 0.0;
    // With sim_num at zero or below no draw is made, and both totals reach mutual_info_result as
    // 0.
    for (int t = 1; t <= sim_num; ++t) {
        fill(n.get(), noise_scale, Mp);
        const double e_t = noise_energy(n.get(), Mp);
        E = E + e_t;
        double a_t = 0.0;
        for (int i = 0; i < L; ++i) {
            double s_i = 0.0;
            // Starts from +0 and adds in increasing j; another order could change the rounding.
            for (int j = 0; j < L; ++j)
                s_i = s_i + std::exp(-pair_distance(s[i], s[j], n.get(), Mp));
            a_t = a_t + row_log(s_i, s, i, n.get(), L, Mp);
        }
        A = A + a_t;
    }
    const double result = mutual_info_result(A, E, sim_num, L, T, Ns, bits);
    n.reset();
    S.release();
    return result;
}
