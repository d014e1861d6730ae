// The closed-form lower bound written out in the plain order of its
// definition: the reference every faster kernel matches bit for bit.
#pragma once

#include "core/complex_rows.h"
#include "kernels/common/options.h"

#include <complex>

// The bound's d = sum_k (di * di + dr * dr) of rows si and sj of the
// received table, dr = Re si[k] - Re sj[k] and di likewise, in this order.
inline double bound_distance(const std::complex<double>* si, const std::complex<double>* sj, int Mp)
{
    double d = 0.0;
    for (int k = 0; k < Mp; ++k) {
        const double dr = si[k].real() - sj[k].real();
        const double di = si[k].imag() - sj[k].imag();
        d = d + (di * di + dr * dr);
    }
    return d;
}

// Ns*bits - Nr*kappa - (1/(L T ln 2)) sum_i ln sum_j exp(-d_ij / 2), with
// kappa = 1/ln 2 - 1 and d_ij the squared distance between rows i and j of the
// received table. H is normalised in place.
double lower_bound_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, const kernel_dims& k);

// The same bound from the received table S (L x M') on.
double lower_bound_of_table(const complex_row_matrix S, int L, int Mp, int Ns, int Nr, int T, int bits);

// Ns*bits - Nr*kappa - (total / L) / (T ln 2), the closing step shared by
// every implementation of the bound.
double lower_bound_result(double total, int L, int Ns, int Nr, int T, int bits);
