// The Gaussian auxiliary channel q(y | x) = CN(H x, Sigma) of measured
// samples, and its whitened frame. Samples are sample-major: sample k's M'
// entries at y + k M'; x_k = X[sent[k]] (its first N' entries) is the
// candidate sent with it. Matrices are row-major: H is M' x N' (H[r N' + c]),
// Sigma and its factor C are M' x M'. Every sum runs in increasing index
// from +0, one IEEE-754 operation at a time; a complex product is formed as
// row_dot forms it (core/received_table.h).
#pragma once

#include "core/complex_rows.h"

#include <complex>

// How Sigma is had: given by the caller, or estimated from the residuals
// r_k = y_k - H x_k as their sample covariance (1/n) sum_k r_k r_k^H
// (full), its diagonal alone (diagonal), or one variance for every
// dimension, trace / M', on the diagonal (scalar).
enum class noise_model { given, full, diagonal, scalar };

// The samples of a call, checked by the caller: every entry finite, every
// sent index in 0 .. L-1.
struct sample_set {
    const std::complex<double>* y;
    const int* sent;
    int n;
    int Mp;
};

// H by least squares, H = B G^-1 with G = sum_k x_k x_k^H (N' x N') and
// B = sum_k y_k x_k^H (M' x N'), solved through the Cholesky factor of G.
// Refused ("the sent candidates must span the N' = <N'> transmit
// dimensions to estimate the channel") where G is not positive definite.
void estimate_channel(const sample_set& s, const complex_row_matrix X, int Np, std::complex<double>* H);

// The fewest samples the model's estimate needs: N' + 1 for diagonal and
// scalar, N' + M' for full (the residuals of a least-squares fit span at
// most n - N' dimensions); N' for given (the channel's estimate alone).
int fewest_samples(noise_model model, int Mp, int Np);

// Sigma of the residuals under `model` (not given), into Sigma: exactly
// Hermitian, its diagonal's imaginary parts +0, and +0 off the diagonal
// for diagonal and scalar.
void estimate_noise(const sample_set& s, const complex_row_matrix X, int Np, const std::complex<double>* H,
                    noise_model model, std::complex<double>* Sigma);

// The lower Cholesky factor C of Sigma (Sigma = C C^H), C's real positive
// diagonal, its upper triangle +0; only Sigma's lower triangle and
// diagonal are read. Refused ("noise must be a Hermitian positive definite
// matrix: ...", then the reason) where a diagonal entry is not real or a
// pivot is not positive and finite.
void noise_factor(const std::complex<double>* Sigma, int Mp, std::complex<double>* C);

// Whether Sigma is Hermitian: |Sigma_rc - conj(Sigma_cr)| <= 1e-12 times
// the largest |entry|, for a given Sigma (the estimates are so by
// construction).
bool is_hermitian(const std::complex<double>* Sigma, int Mp);

// w = C^-1 v for one vector of M' entries, by forward substitution in
// increasing row, w and v distinct.
void whiten(const std::complex<double>* C, int Mp, const std::complex<double>* v, std::complex<double>* w);

// The whitened channel C^-1 H, column by column as whiten forms it, into
// the M' x N' row matrix Hw.
void whiten_channel(const std::complex<double>* C, int Mp, int Np, const std::complex<double>* H,
                    complex_row_matrix Hw);
