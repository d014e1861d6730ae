/*
 * Estimates the mutual information and the MMSE matrix by direct summation over the L x L
 * candidate pairs of each draw. mmse_plain builds the received table and two of the work arrays,
 * then mmse_of_table runs the draws. Each row's s_i feeds both the logarithm added to A and the
 * error vector m, whose outer product goes through F_t into F. F holds raw sums of the upper
 * triangle until finish_mmse turns it into E after the last draw.
 */
#include "kernels/mmse/mmse_plain.h"

#include "core/dimensions.h"
#include "core/received_table.h"
#include "kernels/common/steps.h"
#include "kernels/monte_carlo/mutual_info_result.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>


std::unique_ptr<std::complex<double>[]> new_mmse_values(std::ptrdiff_t count)
{
    std::unique_ptr<std::complex<double>[]> a;
    guarded_creation([&] { a.reset(new std::complex<double>[count]()); }, mmse_memory);
    return a;
}

double mmse_plain(complex_row_matrix H, complex_row_matrix X, double noise_power, int sim_num,
                  const kernel_dims& k, std::complex<double>* E, noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(k);
    std::unique_ptr<std::complex<double>[]> n = new_noise_vector(dim.Mp);
    std::unique_ptr<std::complex<double>[]> F = new_mmse_values(static_cast<std::ptrdiff_t>(dim.Np) * dim.Np);
    complex_rows S(build_received_table(H, X, noise_power, dim.L, dim.Mp, dim.Np), dim.L);
    return mmse_of_table(S.get(), X, n.get(), F.get(), sim_num, k, E, fill);
}

double mmse_of_table(const complex_row_matrix S, const complex_row_matrix X, std::complex<double>* n,
                     std::complex<double>* F, int sim_num, const kernel_dims& k, std::complex<double>* E,
                     noise_fill fill)
{
    const used_dimensions dim = derive_used_dimensions(k);
    const int L = dim.L;
    const int Mp = dim.Mp;
    const int Np = dim.Np;
    const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(Np) * Np;
    std::unique_ptr<std::complex<double>[]> F_t = new_mmse_values(cells);
    std::unique_ptr<std::complex<double>[]> u = new_mmse_values(Np);
    std::unique_ptr<std::complex<double>[]> m = new_mmse_values(Np);
    // F belongs to the caller and may still hold an earlier call's sums, so it is cleared here
    // whatever its creator did.
    for (std::ptrdiff_t c = 0; c < cells; ++c)
        F[c] = 0.0;
    double E_n = 0.0;
    double A = 0.0;
    for (int t = 1; t <= sim_num; ++t) {
        // One noise vector serves the L rows of the draw. row_log and row_error may read it again,
        // so it must stay unchanged until the row loop ends.
        fill(n, noise_scale, Mp);
        E_n = E_n + noise_energy(n, Mp);
        double a_t = 0.0;
        // The draw is summed apart and added to F once. Adding each row straight to F would round
        // differently and break the bit-for-bit match.
        for (std::ptrdiff_t c = 0; c < cells; ++c)
            F_t[c] = 0.0;
        for (int i = 0; i < L; ++i) {
            double s_i = 0.0;
            for (int c = 0; c < Np; ++c)
                u[c] = 0.0;
            for (int j = 0; j < L; ++j) {
                // For j = i the table difference is zero, so the distance is the noise energy
                // alone and the term adds to s_i but nothing to u.
                const double w = std::exp(-pair_distance(S[i], S[j], n, Mp));
                s_i = s_i + w;
                add_difference_term(u.get(), w, X[i], X[j], Np);
            }
            a_t = a_t + row_log(s_i, S, i, n, L, Mp);
            row_error(m.get(), s_i, u.get(), S, X, i, n, L, Mp, Np);
            add_outer(F_t.get(), m.get(), Np);
        }
        A = A + a_t;
        add_draw_sums(F, F_t.get(), cells);
    }
    finish_mmse(E, F, sim_num, L, Np);
    return mutual_info_result(A, E_n, sim_num, L, k.T, k.Ns, k.bits);
}

// Two passes over the row: the first finds d_min, the second sums with the shifted weights. With
// distances 800 (j = i) and 801 (another j), both plain exponentials underflow to 0, but the
// shifted ones are 1 and 0.368, so s_shifted is 1.368 and m is about 0.269 (x_i - x_j).
void shifted_row_error(std::complex<double>* m, const complex_row_matrix S, const complex_row_matrix X, int i,
                       const std::complex<double>* n, int L, int Mp, int Np)
{
    const double inf = HUGE_VAL;
    double d_min = inf;
    bool undefined = false;
    for (int j = 0; j < L && !undefined; ++j) {
        const double d = pair_distance(S[i], S[j], n, Mp);
        undefined = std::isnan(d);
        if (d < d_min)
            d_min = d;
    }
    // A NaN distance, or no finite one: the posterior mean is undefined, as
    // the plain quotient 0/0 of a row whose terms are all +0 is.
    if (undefined || d_min == inf) {
        for (int k = 0; k < Np; ++k)
            m[k] = std::complex<double>(std::nan(""), std::nan(""));
        return;
    }
    // d_min is finite from here on, and the same distance computed again gives exp(0) = 1, so
    // s_shifted is at least 1 and the division below cannot meet a zero. m itself collects the
    // weighted differences, hence the clearing.
    double s_shifted = 0.0;
    for (int k = 0; k < Np; ++k)
        m[k] = 0.0;
    for (int j = 0; j < L; ++j) {
        const double w = std::exp(-(pair_distance(S[i], S[j], n, Mp) - d_min));
        s_shifted = s_shifted + w;
        add_difference_term(m, w, X[i], X[j], Np);
    }
    for (int k = 0; k < Np; ++k)
        m[k] = std::complex<double>(m[k].real() / s_shifted, m[k].imag() / s_shifted);
}

// Reads F only where b >= a, the part add_outer fills. With Np = 2, sim_num = 2, L = 2 and F[1] =
// 6 + 2i, E[1] becomes 1.5 + 0.5i and E[2] its conjugate. The two divisions stay separate because
// dividing once by the product can round differently. With sim_num = 0 the quotients are 0/0, so
// E's real parts are NaN.
void finish_mmse(std::complex<double>* E, const std::complex<double>* F, int sim_num, int L, int Np)
{
    const double draws = static_cast<double>(sim_num);
    const double rows = static_cast<double>(L);
    for (int a = 0; a < Np; ++a)
        for (int b = a; b < Np; ++b) {
            const std::complex<double> f = F[static_cast<std::ptrdiff_t>(a) * Np + b];
            const double re = (f.real() / draws) / rows;
            if (b == a) {
                E[static_cast<std::ptrdiff_t>(a) * Np + a] = std::complex<double>(re, 0.0);
                continue;
            }
            const double im = (f.imag() / draws) / rows;
            E[static_cast<std::ptrdiff_t>(a) * Np + b] = std::complex<double>(re, im);
            E[static_cast<std::ptrdiff_t>(b) * Np + a] = std::complex<double>(re, -im);
        }
}
