/*
 * Scales the channel by the noise's standard deviation, then multiplies the L candidate rows
 * through it to fill the table. H is scaled in place: the caller's matrix stays changed, and a
 * second build from it would divide by sigma again.
 */
#include "received_table.h"

#include <cmath>
#include <cstddef>

namespace {
const char* const table_memory = "not enough memory for the received constellation table";
} // namespace

void normalize_channel(complex_row_matrix H, double noise_power, int Mp, int Np)
{
    const double sigma = std::sqrt(noise_power);
    for (int j = 0; j < Mp; ++j) {
        std::complex<double>* h = H[j];
        for (int k = 0; k < Np; ++k)
            h[k] = std::complex<double>(h[k].real() / sigma, h[k].imag() / sigma);
    }
}

std::complex<double> row_dot(const std::complex<double>* h, const std::complex<double>* x, int n)
{
    // Starting from 0.0 instead would turn a sum of -0.0 into +0.0.
    double re = h[0].real() * x[0].real() - h[0].imag() * x[0].imag();
    double im = h[0].real() * x[0].imag() + h[0].imag() * x[0].real();
    for (int k = 1; k < n; ++k) {
        const double a = h[k].real(), b = h[k].imag();
        const double e = x[k].real(), f = x[k].imag();
        re = re + (a * e - b * f);
        im = im + (a * f + b * e);
    }
    return {re, im};
}

complex_row_matrix build_received_table(complex_row_matrix H, complex_row_matrix X,
                                        double noise_power, int L, int Mp, int Np)
{
    complex_rows S;
    // Creation comes before the scaling, so a table that cannot be had leaves H untouched.
    guarded_creation([&] { S.create(L, Mp); }, table_memory);
    normalize_channel(H, noise_power, Mp, Np);
    complex_row_matrix s = S.get();
    for (int i = 0; i < L; ++i)
        for (int j = 0; j < Mp; ++j)
            s[i][j] = row_dot(H[j], X[i], Np);
    // take() empties the owner, whose destructor would otherwise free the returned table.
    return S.take();
}

void plan_received_table(memory_plan& plan, int L, int Mp) { plan.add_complex_rows(table_memory, L, Mp); }
