/*
 * Adds up the noise energy in E and the logarithms of the row sums in A over sim_num draws, then
 * turns both totals into the result. Each draw is filled as complex numbers, split into two real
 * arrays for the row-sum engine, and kept whole because row_log reads it together with S.
 */
#include "mutual_info_fast.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "simd/packed_table.h"
#include "simd/row_sums.h"

#include <cmath>
#include <cstddef>
#include <memory>

double mutual_info_fast(complex_row_matrix H, complex_row_matrix X, double noise_power,
                        int sim_num, int Ns, int Nr, int T, int bits, simd_path path, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(Ns, Nr, T, bits);
    const int Mp = dim.Mp;
    const int L = dim.L;

    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(Mp);
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);

    // The packed copy of S, the noise split into real and imaginary parts,
    // and the row sums of one draw with their skip limits. S itself stays:
    // the shifted logarithm of a row whose sum is subnormal reads it.
    packed_table table;
    const std::unique_ptr<double[]> packed = new_packed_table(S.get(), L, Mp, table);
    std::unique_ptr<double[]> noise_parts, sums;
    guarded_creation([&] { noise_parts.reset(new double[2 * static_cast<std::ptrdiff_t>(Mp)]); },
                     "not enough memory for the split noise vector");
    // One buffer holds two arrays of Lp doubles: with Lp = 8 the sums start at 0 and the skip
    // limits at 8.
    guarded_creation([&] { sums.reset(new double[2 * static_cast<std::ptrdiff_t>(table.Lp)]); },
                     "not enough memory for the row sums");
    double* n_re = noise_parts.get();
    double* n_im = noise_parts.get() + Mp;
    // The work estimate is formed in double, as L * L would overflow an int from L = 46341 on; a
    // negative sim_num counts as zero. A path named by the caller is kept.
    if (path == simd_path::automatic)
        path = choose_simd_path(static_cast<double>(L) * L * (sim_num > 0 ? sim_num : 0));
    const auto row_sums = row_sums_of(path).mc;

    double E = 0.0;
    double A = 0.0;
    for (int t = 1; t <= sim_num; ++t) {
        fill(n.get(), noise_scale, Mp);
        const double e_t = noise_energy(n.get(), Mp);
        E = E + e_t;
        for (int k = 0; k < Mp; ++k) {
            n_re[k] = n[k].real();
            n_im[k] = n[k].imag();
        }
        row_sums(table, n_re, n_im, sums.get(), sums.get() + table.Lp);
        // Each draw gets its own subtotal, as in mutual_info_plain; adding straight to A would
        // round differently.
        double a_t = 0.0;
        for (int i = 0; i < L; ++i)
            a_t = a_t + row_log(sums[i], S.get(), i, n.get(), L, Mp);
        A = A + a_t;
    }
    const double result = mutual_info_result(A, E, sim_num, L, T, Ns, bits);
    n.reset();
    S.release();
    return result;
}
