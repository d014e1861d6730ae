// The posterior-moments policy of the row-sum engine: for D draws of noise
// n, with the Monte Carlo policy's distances d_ij and w_ij = exp(-d_ij),
//   sums[(u c) stride + i]          = s_i     = sum_j w_ij,
//   sums[(u c + 1 + 2k) stride + i] = Re u_ik = sum_j w_ij (Re x_i[k] - Re x_j[k]),
//   sums[(u c + 2 + 2k) stride + i] = Im u_ik = sum_j w_ij (Im x_i[k] - Im x_j[k]),
// c = 1 + 2 N', k < N', the candidates x in a packed table of their own (N'
// dimensions, the received table's stride). Every sum runs in increasing j
// from +0; the difference is formed first, then its product with w_ij, as
// add_difference_term (kernels/mmse/mmse_plain.h) forms them. One
// exponential serves the 1 + 2 N' sums of its row, and the candidates'
// differences of a block serve every draw, as the table's do.
//
// A term is left out only where d_ij > d0, the caller's underflow distance
// (exp/self_check.h), for which the platform's exp(-d_ij) is +0:
// a left-out term is then the plain kernel's own +0, and it leaves every sum
// as it is (s + 0 = s; the product +0 * (x_i - x_j) is +-0 for a finite
// difference, and u + (+-0) = u, since in round-to-nearest a sum that starts
// at +0 is never -0). No threshold of a row's running sum is used: near the
// posterior's peak u_i is made of the small terms such a threshold drops.
//
// Included by one file per instruction set, with internal linkage.
#pragma once

#include "simd/rowsums/common.h"
#include "simd/rowsums/monte_carlo.h"

#include <cstddef>

namespace {

// The exp of the moments: the path's wide form, whose lanes take the
// arguments down to -1024, on a vector path only where d0 <= 746 (every
// taken argument -d >= -746; a left-out lane takes exp(-1) in its place)
// and the platform's exp is their variant (exp/self_check.h); the other
// forms are E's.
template <class E>
struct moments_exp : E {
    template <class R>
    static SORVANE_ALWAYS_INLINE R exp(R x)
    {
        return E::exp_wide(x);
    }
};

// The 2 N' sums u_i of a lane group's rows for one draw, in registers where
// the transmit dimension count Nc is fixed, else in the sums array itself.
template <class V, int Nc>
struct moment_lanes {
    using reg = typename V::reg;
    double* first;   // Re u_0's sums of the lane group; each next sum stride further
    std::ptrdiff_t stride;
    reg re[Nc > 0 ? Nc : 1], im[Nc > 0 ? Nc : 1];
    moment_lanes(double* sums, std::ptrdiff_t s) : first(sums), stride(s)
    {
        for (int k = 0; k < Nc; ++k) {
            re[k] = V::load(first + 2 * k * stride);
            im[k] = V::load(first + (2 * k + 1) * stride);
        }
    }
    // u = u + t (x_i - x_j) for column jo of the candidates' differences.
    template <class Diff>
    SORVANE_ALWAYS_INLINE void add(reg t, const Diff& x, int jo, int Np)
    {
        if (Nc > 0) {
            SORVANE_UNROLL_DIMENSIONS
            for (int k = 0; k < Nc; ++k) {
                re[k] = V::add(re[k], V::mul(t, x.dr(jo, k)));
                im[k] = V::add(im[k], V::mul(t, x.di(jo, k)));
            }
            return;
        }
        for (int k = 0; k < Np; ++k) {
            double* r = first + 2 * k * stride;
            V::store(r, V::add(V::load(r), V::mul(t, x.dr(jo, k))));
            V::store(r + stride, V::add(V::load(r + stride), V::mul(t, x.di(jo, k))));
        }
    }
    void store() const
    {
        for (int k = 0; k < Nc; ++k) {
            V::store(first + 2 * k * stride, re[k]);
            V::store(first + (2 * k + 1) * stride, im[k]);
        }
    }
};

// For each block of columns and lane group, the table's and the candidates'
// differences are formed once, and every draw takes its terms from them
// against the constant floor -d0 (the Monte Carlo policy's step, with
// d0 in place of a sum's threshold); a draw's sums wait in `sums` from one
// block to the next.
template <class V, class E, int Mc, int Nc>
void moment_sums_for(const packed_table& S, const packed_table& X, int D, const double* n_re, const double* n_im,
                     double d0, double* sums)
{
    using reg = typename V::reg;
    const int L = S.L;
    const int Mp = Mc > 0 ? Mc : S.Mp;
    const int Np = Nc > 0 ? Nc : X.Mp;
    const std::ptrdiff_t per_draw = static_cast<std::ptrdiff_t>(1 + 2 * Np) * S.stride;
    difference_block<V, Mc> diff;
    difference_block<V, Nc> xd;
    for (std::ptrdiff_t i = 0; i < D * per_draw; ++i)
        sums[i] = 0.0;
    const reg floor_lanes = V::set1(-d0);
    for (int j0 = 0; j0 < L; j0 += column_block) {
        const int n = j0 + column_block < L ? column_block : L - j0;
        for (int i0 = 0; i0 < L; i0 += V::width) {
            diff.fill(S, i0, j0, n);
            xd.fill(X, i0, j0, n);
            for (int u = 0; u < D; ++u) {
                const mc_policy<V, Mc> policy(n_re + static_cast<std::ptrdiff_t>(u) * Mp,
                                              n_im + static_cast<std::ptrdiff_t>(u) * Mp, Mp);
                double* const sums_u = sums + u * per_draw;
                reg s = V::load(sums_u + i0);
                moment_lanes<V, Nc> m(sums_u + S.stride + i0, S.stride);
                draw_block_terms<V, moments_exp<E>>(policy, diff, n, floor_lanes, [&](reg t, int jo) SORVANE_LAMBDA_INLINE {
                    s = V::add(s, t);
                    m.add(t, xd, jo, Np);
                });
                V::store(sums_u + i0, s);
                m.store();
            }
        }
    }
}

// sums holds D (1 + 2 X.Mp) S.stride doubles; X has S's rows and stride;
// the padded rows' sums are of no use.
template <class V, class E>
void moment_sums(const packed_table& S, const packed_table& X, int D, const double* n_re, const double* n_im,
                 double d0, double* sums)
{
    with_fixed_dimensions(S.Mp, [&](auto Mc) {
        with_fixed_dimensions(X.Mp, [&](auto Nc) {
            moment_sums_for<V, E, decltype(Mc)::value, decltype(Nc)::value>(S, X, D, n_re, n_im, d0, sums);
        });
    });
}

} // namespace
