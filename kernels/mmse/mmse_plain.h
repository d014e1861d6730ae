// The MMSE matrix of the input with the mutual information, written out in
// the plain order of their definitions: the reference every faster kernel
// matches bit for bit.
//
// With the channel divided by sqrt(noise_power), S_i the received points,
// x_i the candidates (the first N' entries of X's rows, in the units of X),
// and for draw t of unit-power noise n_t
//   w_ij = exp(-d_ij),  d_ij = |S_i - S_j + n_t|^2   (pair_distance),
//   s_i = sum_j w_ij,   u_i = sum_j w_ij (x_i - x_j),
//   m_i = u_i / s_i,    the error of the posterior mean of x_i's draw t,
// where s_i < DBL_MIN the same u_i and s_i in the shifted frame of the
// logarithm, w_ij = exp(-(d_ij - d_min)) (row_error), and
//   F = sum_t F_t,  F_t = sum_i m_i m_i^H,
//   E = (F / sim_num) / L,
// the estimate of E[(x - E[x|y])(x - E[x|y])^H]. Every sum runs in
// increasing index from +0: j within a row, then i within a draw, then t.
// The mutual information is sorvane's, from the same s_i on the same draws.
#pragma once

#include "core/complex_rows.h"
#include "kernels/common/options.h"
#include "noise/noise_source.h"

#include <cfloat>
#include <complex>
#include <cstddef>
#include <memory>
#include <cstddef>

// The mutual information in bits per channel use, with E (N' x N', row
// major, Hermitian, written whole) in `E`. H is normalised in place.
// `fill` is the noise source (a seam for tests).
double mmse_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                  const kernel_dims& k, std::complex<double>* E, noise_fill fill = fill_gauss_noise);

// The same from the received table S (L x M') and the candidates X on, with
// the noise vector n of M' samples and F (N' x N') as work space.
double mmse_of_table(const complex_row_matrix S, const complex_row_matrix X, std::complex<double>* n,
                     std::complex<double>* F, int sim_num, const kernel_dims& k, std::complex<double>* E,
                     noise_fill fill);

// The steps the plain and the fast kernels share.

// The refusal of the MMSE kernels' own arrays.
constexpr const char* mmse_memory = "not enough memory for the MMSE sums";

// `count` complex values, 0 + 0i, created in a guarded region.
std::unique_ptr<std::complex<double>[]> new_mmse_values(std::ptrdiff_t count);

// F = F + F_t over `cells` values, real part then imaginary part: a draw's
// outer products added to the call's.
inline void add_draw_sums(std::complex<double>* F, const std::complex<double>* F_t, std::ptrdiff_t cells)
{
    for (std::ptrdiff_t c = 0; c < cells; ++c)
        F[c] = std::complex<double>(F[c].real() + F_t[c].real(), F[c].imag() + F_t[c].imag());
}

// One term of u_i: u[k] = u[k] + w (x_i[k] - x_j[k]) for k < N', the
// difference formed first, real part then imaginary part.
inline void add_difference_term(std::complex<double>* u, double w, const std::complex<double>* xi,
                                const std::complex<double>* xj, int Np)
{
    for (int k = 0; k < Np; ++k) {
        const double re = u[k].real() + w * (xi[k].real() - xj[k].real());
        const double im = u[k].imag() + w * (xi[k].imag() - xj[k].imag());
        u[k] = std::complex<double>(re, im);
    }
}

// m_i of row i in the shifted frame: u and s recomputed with the weights
// exp(-(d_ij - d_min)), d_min the smallest finite distance of the row (an
// infinite distance adds exp(-inf) = +0; a NaN distance, or every distance
// infinite, gives NaN), then each part of u divided by s.
void shifted_row_error(std::complex<double>* m, const complex_row_matrix S, const complex_row_matrix X, int i,
                       const std::complex<double>* n, int L, int Mp, int Np);

// m_i of row i into m (N' values) from its sums s and u: each part of u
// divided by s; where s < DBL_MIN, in the shifted frame.
inline void row_error(std::complex<double>* m, double s, const std::complex<double>* u, const complex_row_matrix S,
                      const complex_row_matrix X, int i, const std::complex<double>* n, int L, int Mp, int Np)
{
    if (!(s >= DBL_MIN)) {
        shifted_row_error(m, S, X, i, n, L, Mp, Np);
        return;
    }
    for (int k = 0; k < Np; ++k)
        m[k] = std::complex<double>(u[k].real() / s, u[k].imag() / s);
}

// F = F + m m^H on and above the diagonal: F[a][b] = F[a][b] +
// ((m_a.re m_b.re + m_a.im m_b.im) + i (m_a.im m_b.re - m_a.re m_b.im)) for
// b > a, and F[a][a] real part plus (m_a.re^2 + m_a.im^2). Below the
// diagonal F is not read.
inline void add_outer(std::complex<double>* F, const std::complex<double>* m, int Np)
{
    for (int a = 0; a < Np; ++a) {
        const double ar = m[a].real();
        const double ai = m[a].imag();
        std::complex<double>* row = F + static_cast<std::ptrdiff_t>(a) * Np;
        row[a] = std::complex<double>(row[a].real() + (ar * ar + ai * ai), row[a].imag());
        for (int b = a + 1; b < Np; ++b) {
            const double br = m[b].real();
            const double bi = m[b].imag();
            row[b] = std::complex<double>(row[b].real() + (ar * br + ai * bi), row[b].imag() + (ai * br - ar * bi));
        }
    }
}

// E from F of sim_num draws: on and above the diagonal (F / sim_num) / L
// part by part, the diagonal's imaginary part +0, below it the conjugate.
void finish_mmse(std::complex<double>* E, const std::complex<double>* F, int sim_num, int L, int Np);
