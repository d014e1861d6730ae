#include "kernels/measured/auxiliary_channel.h"

#include "core/errors.h"
#include "core/received_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using cplx = std::complex<double>;

const char* const gram_memory = "not enough memory for the sums of the channel's estimate";
const char* const residual_memory = "not enough memory for the residuals' sums";

// u v as row_dot forms a product: (ae - bf, af + be).
cplx times(cplx u, cplx v)
{
    const double a = u.real(), b = u.imag(), e = v.real(), f = v.imag();
    return {a * e - b * f, a * f + b * e};
}

// u conj(v): the product above with f negated, (ae + bf, be - af), the same
// bits as times(u, std::conj(v)).
cplx times_conj(cplx u, cplx v)
{
    const double a = u.real(), b = u.imag(), e = v.real(), f = v.imag();
    return {a * e + b * f, b * e - a * f};
}

cplx plus(cplx s, cplx t) { return {s.real() + t.real(), s.imag() + t.imag()}; }
cplx minus(cplx s, cplx t) { return {s.real() - t.real(), s.imag() - t.imag()}; }
cplx over(cplx s, double d) { return {s.real() / d, s.imag() / d}; }

std::vector<cplx> zeros(std::ptrdiff_t count, const char* message)
{
    std::vector<cplx> v;
    guarded_creation([&] { v.assign(static_cast<std::size_t>(count), cplx(0.0, 0.0)); }, message);
    return v;
}

// A (N x N, row-major) from its lower triangle: A_cr = conj(A_rc), and the
// diagonal's imaginary parts +0, so that A is exactly Hermitian.
void mirror_lower(cplx* A, int N)
{
    for (int r = 0; r < N; ++r) {
        A[static_cast<std::ptrdiff_t>(r) * N + r] = {A[static_cast<std::ptrdiff_t>(r) * N + r].real(), 0.0};
        for (int c = 0; c < r; ++c)
            A[static_cast<std::ptrdiff_t>(c) * N + r] = std::conj(A[static_cast<std::ptrdiff_t>(r) * N + c]);
    }
}

// Why a Cholesky factorisation stopped: at `rank` (0-based), the leading
// (rank + 1) x (rank + 1) block's pivot was not finite, or was not positive.
enum class pivot_fault { none, not_finite, not_positive };
struct cholesky_outcome {
    pivot_fault fault;
    int rank;
};

// The lower factor C of A = C C^H (N x N, row-major; the lower triangle and
// the diagonal's real parts read), Cholesky-Banachiewicz: row r in
// increasing order, in it column c = 0 .. r, s = sum_{k<c} C_rk conj(C_ck)
// in increasing k from +0, then C_rc = (A_rc - s) / C_cc (both parts
// divided by the real C_cc) for c < r, and C_rr = sqrt(Re A_rr - Re s) + 0i.
// C's upper triangle is +0. Stops at the first pivot Re A_rr - Re s that is
// not positive and finite.
cholesky_outcome cholesky(const cplx* A, int N, cplx* C)
{
    std::fill(C, C + static_cast<std::ptrdiff_t>(N) * N, cplx(0.0, 0.0));
    for (int r = 0; r < N; ++r) {
        const cplx* Ar = A + static_cast<std::ptrdiff_t>(r) * N;
        cplx* Cr = C + static_cast<std::ptrdiff_t>(r) * N;
        for (int c = 0; c <= r; ++c) {
            const cplx* Cc = C + static_cast<std::ptrdiff_t>(c) * N;
            cplx s(0.0, 0.0);
            for (int k = 0; k < c; ++k)
                s = plus(s, times_conj(Cr[k], Cc[k]));
            if (c < r) {
                Cr[c] = over(minus(Ar[c], s), Cc[c].real());
                continue;
            }
            const double d = Ar[r].real() - s.real();
            if (!std::isfinite(d))
                return {pivot_fault::not_finite, r};
            if (!(d > 0.0))
                return {pivot_fault::not_positive, r};
            Cr[r] = {std::sqrt(d), 0.0};
        }
    }
    return {pivot_fault::none, N};
}

// w_r = (v(r) - sum_{c<r} C_rc w_c) / C_rr for r = 0 .. M'-1, the sum in
// increasing c from +0, each product C_rc w_c as row_dot forms it, both
// parts divided by the real C_rr; w(r) is read only once formed.
template <class In, class Out>
void forward_substitution(const cplx* C, int Mp, In v, Out w)
{
    for (int r = 0; r < Mp; ++r) {
        const cplx* Cr = C + static_cast<std::ptrdiff_t>(r) * Mp;
        cplx s(0.0, 0.0);
        for (int c = 0; c < r; ++c)
            s = plus(s, times(Cr[c], w(c)));
        w(r) = over(minus(v(r), s), Cr[r].real());
    }
}

// Solves h R R^H = b for the row h of N entries, R the lower factor of G:
// first z R^H = b forward, z_j = (b_j - sum_{i<j} z_i conj(R_ji)) / R_jj for
// j = 0 .. N-1; then h R = z backward, h_j = (z_j - sum_{i>j} h_i R_ij) / R_jj
// for j = N-1 .. 0. Each sum in increasing i from +0, each product as
// row_dot forms it (with conj(R_ji) as times_conj), both parts divided by
// the real R_jj. h and b may be the same row; z is N entries of work.
void solve_row(const cplx* R, int N, const cplx* b, cplx* z, cplx* h)
{
    for (int j = 0; j < N; ++j) {
        const cplx* Rj = R + static_cast<std::ptrdiff_t>(j) * N;
        cplx s(0.0, 0.0);
        for (int i = 0; i < j; ++i)
            s = plus(s, times_conj(z[i], Rj[i]));
        z[j] = over(minus(b[j], s), Rj[j].real());
    }
    for (int j = N - 1; j >= 0; --j) {
        cplx s(0.0, 0.0);
        for (int i = j + 1; i < N; ++i)
            s = plus(s, times(h[i], R[static_cast<std::ptrdiff_t>(i) * N + j]));
        h[j] = over(minus(z[j], s), R[static_cast<std::ptrdiff_t>(j) * N + j].real());
    }
}

const cplx* sample(const sample_set& s, int k) { return s.y + static_cast<std::ptrdiff_t>(k) * s.Mp; }

}

void estimate_channel(const sample_set& s, const complex_row_matrix X, int Np, std::complex<double>* H)
{
    const int Mp = s.Mp;
    const std::ptrdiff_t NN = static_cast<std::ptrdiff_t>(Np) * Np;
    std::vector<cplx> G = zeros(NN, gram_memory), R = zeros(NN, gram_memory), z = zeros(Np, gram_memory);
    std::fill(H, H + static_cast<std::ptrdiff_t>(Mp) * Np, cplx(0.0, 0.0));
    // G_rc = sum_k x_k[r] conj(x_k[c]) for c <= r, the triangle that the
    // factorisation reads, and H_rc = B_rc = sum_k y_k[r] conj(x_k[c]), each
    // in increasing k from +0.
    for (int k = 0; k < s.n; ++k) {
        const cplx* x = X[s.sent[k]];
        const cplx* y = sample(s, k);
        for (int r = 0; r < Np; ++r) {
            cplx* Gr = G.data() + static_cast<std::ptrdiff_t>(r) * Np;
            for (int c = 0; c <= r; ++c)
                Gr[c] = plus(Gr[c], times_conj(x[r], x[c]));
        }
        for (int r = 0; r < Mp; ++r) {
            cplx* Br = H + static_cast<std::ptrdiff_t>(r) * Np;
            for (int c = 0; c < Np; ++c)
                Br[c] = plus(Br[c], times_conj(y[r], x[c]));
        }
    }
    if (cholesky(G.data(), Np, R.data()).fault != pivot_fault::none)
        throw refusal("the sent candidates must span the N' = " + std::to_string(Np) +
                      " transmit dimensions to estimate the channel");
    for (int r = 0; r < Mp; ++r) {
        cplx* h = H + static_cast<std::ptrdiff_t>(r) * Np;
        solve_row(R.data(), Np, h, z.data(), h);
    }
}

int fewest_samples(noise_model model, int Mp, int Np)
{
    switch (model) {
    case noise_model::full: return Np + Mp;
    case noise_model::diagonal:
    case noise_model::scalar: return Np + 1;
    case noise_model::given: break;
    }
    return Np;
}

void estimate_noise(const sample_set& s, const complex_row_matrix X, int Np, const std::complex<double>* H,
                    noise_model model, std::complex<double>* Sigma)
{
    const int Mp = s.Mp;
    std::vector<cplx> residual = zeros(Mp, residual_memory);
    cplx* r = residual.data();
    std::fill(Sigma, Sigma + static_cast<std::ptrdiff_t>(Mp) * Mp, cplx(0.0, 0.0));
    // The lower triangle's sums sum_k r_k[i] conj(r_k[j]) in increasing k
    // from +0 (the diagonal's alone where the model keeps no more).
    const bool full = model == noise_model::full;
    for (int k = 0; k < s.n; ++k) {
        const cplx* x = X[s.sent[k]];
        const cplx* y = sample(s, k);
        for (int i = 0; i < Mp; ++i)
            r[i] = minus(y[i], row_dot(H + static_cast<std::ptrdiff_t>(i) * Np, x, Np));
        for (int i = 0; i < Mp; ++i) {
            cplx* Si = Sigma + static_cast<std::ptrdiff_t>(i) * Mp;
            for (int j = full ? 0 : i; j <= i; ++j)
                Si[j] = plus(Si[j], times_conj(r[i], r[j]));
        }
    }
    const double n = s.n;
    for (int i = 0; i < Mp; ++i)
        for (int j = 0; j <= i; ++j)
            Sigma[static_cast<std::ptrdiff_t>(i) * Mp + j] = over(Sigma[static_cast<std::ptrdiff_t>(i) * Mp + j], n);
    if (full) {
        mirror_lower(Sigma, Mp);
        return;
    }
    for (int i = 0; i < Mp; ++i)
        Sigma[static_cast<std::ptrdiff_t>(i) * Mp + i] = {Sigma[static_cast<std::ptrdiff_t>(i) * Mp + i].real(), 0.0};
    if (model == noise_model::diagonal)
        return;
    double trace = 0.0;
    for (int i = 0; i < Mp; ++i)
        trace = trace + Sigma[static_cast<std::ptrdiff_t>(i) * Mp + i].real();
    const double v = trace / Mp;
    for (int i = 0; i < Mp; ++i)
        Sigma[static_cast<std::ptrdiff_t>(i) * Mp + i] = {v, 0.0};
}

void noise_factor(const std::complex<double>* Sigma, int Mp, std::complex<double>* C)
{
    // The text is made only where the call is refused: a string made
    // before would be an allocation outside every guarded creation.
    const char* const text = "noise must be a Hermitian positive definite matrix: ";
    for (int r = 0; r < Mp; ++r)
        if (Sigma[static_cast<std::ptrdiff_t>(r) * Mp + r].imag() != 0.0)
            throw refusal(std::string(text) + "its diagonal entry (" + std::to_string(r + 1) + ", " + std::to_string(r + 1) +
                          ") is not real");
    const cholesky_outcome o = cholesky(Sigma, Mp, C);
    if (o.fault == pivot_fault::none)
        return;
    const std::string block = std::to_string(o.rank + 1);
    throw refusal(std::string(text) + "its leading " + block + " x " + block + " block is " +
                  (o.fault == pivot_fault::not_finite ? "not finite" : "not positive definite"));
}

bool is_hermitian(const std::complex<double>* Sigma, int Mp)
{
    const std::ptrdiff_t MM = static_cast<std::ptrdiff_t>(Mp) * Mp;
    double largest = 0.0;
    for (std::ptrdiff_t e = 0; e < MM; ++e)
        largest = std::max(largest, std::abs(Sigma[e]));
    const double bound = 1e-12 * largest;
    for (int r = 0; r < Mp; ++r)
        for (int c = 0; c <= r; ++c) {
            const cplx d = minus(Sigma[static_cast<std::ptrdiff_t>(r) * Mp + c],
                                 std::conj(Sigma[static_cast<std::ptrdiff_t>(c) * Mp + r]));
            if (!(std::abs(d) <= bound))
                return false;
        }
    return true;
}

void whiten(const std::complex<double>* C, int Mp, const std::complex<double>* v, std::complex<double>* w)
{
    forward_substitution(
        C, Mp, [v](int r) { return v[r]; }, [w](int r) -> cplx& { return w[r]; });
}

void whiten_channel(const std::complex<double>* C, int Mp, int Np, const std::complex<double>* H,
                    complex_row_matrix Hw)
{
    for (int c = 0; c < Np; ++c)
        forward_substitution(
            C, Mp, [H, Np, c](int r) { return H[static_cast<std::ptrdiff_t>(r) * Np + c]; },
            [Hw, c](int r) -> cplx& { return Hw[r][c]; });
}
