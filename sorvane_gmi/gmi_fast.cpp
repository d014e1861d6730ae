/*
 * Passes the call on to gmi_plain; the simd_path argument is unnamed and does not affect the
 * result.
 */
#include "gmi_fast.h"

#include "gmi_plain.h"

double gmi_fast(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num, int Ns, int Nr,
                int T, int bits, const int* labels, double* per_bit, simd_path, noise_fill fill)
{
    return gmi_plain(H, X, noise_power, sim_num, Ns, Nr, T, bits, labels, per_bit, fill);
}
