/*
 * Computes the bound serially from a received table: each row's exponentials are summed, the
 * logarithms totalled, and lower_bound_result closes the formula. The order of operations fixes
 * the rounding, which the fast kernel has to reproduce.
 */
#include "kernels/lower_bound/lower_bound_plain.h"

#include "core/dimensions.h"
#include "core/ln2.h"
#include "core/received_table.h"

#include <cmath>

double lower_bound_result(double total, int L, int Ns, int Nr, int T, int bits)
{
    const double ln2 = ln_2;
    const double kappa = bound_kappa();
    const double A = static_cast<double>(Ns * bits) - static_cast<double>(Nr) * kappa;
    const double B = (total / static_cast<double>(L)) / (static_cast<double>(T) * ln2);
    return A - B;
}

double lower_bound_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int Mp = dim.Mp;
    const int L = dim.L;
    complex_rows S(build_received_table(H, X, noise_power, L, Mp, dim.Np), L);
    const double result = lower_bound_of_table(S.get(), L, Mp, k.Ns, k.Nr, k.T, k.bits);
    S.release();
    return result;
}

// lower_bound_fast also comes here when its table holds a NaN or an infinity.
double lower_bound_of_table(const complex_row_matrix s, int L, int Mp, int Ns, int Nr, int T, int bits)
{
    double total = 0.0;
    for (int i = 0; i < L; ++i) {
        double inner = 0.0;
        // For a finite table the term j = i is exp(0) = 1, so the logarithm never sees zero.
        for (int j = 0; j < L; ++j)
            inner = inner + std::exp(-0.5 * bound_distance(s[i], s[j], Mp));
        total = total + std::log(inner);
    }
    return lower_bound_result(total, L, Ns, Nr, T, bits);
}
