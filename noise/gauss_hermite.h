// The Gauss-Hermite rule and the product rule over the receive dimensions
// that takes the place of random draws: for n ~ CN(0, I) of M' entries,
//   E f(n) ~ sum_t omega_t f(n_t)
// over Q^(2M') nodes n_t. Each real part of n has the density
// exp(-x^2)/sqrt(pi), so the rule's nodes are the noise values themselves
// and its weights are w_q / sqrt(pi).
#pragma once

#include "core/quadrature_limits.h"

#include <complex>
#include <cstdint>

// The Q nodes x_q (increasing) and weights w_q of the Q-point rule for the
// weight exp(-x^2): sum_q w_q f(x_q) = integral exp(-x^2) f(x) dx for every
// polynomial f of degree below 2Q. Nodes are the roots of the Hermite
// polynomial H_Q, found by Newton's method on the normalised recurrence from
// the classical starting values; the rule is symmetric by construction
// (x_{Q-1-q} = -x_q, w_{Q-1-q} = w_q, the middle node of an odd Q exactly
// 0). Valid for 1 <= Q <= quadrature_points_max, in double arithmetic alone.
void gauss_hermite(int Q, double* x, double* w);

// The product rule's node t (0 <= t < Q^(2M')): with the real dimensions
// r = 0..2M'-1 in the order (Re n_0, Im n_0, Re n_1, ...) and t's digits
// t = sum_r q_r Q^r (r = 0 the fastest), entry r takes x[q_r]; its weight
//   omega_t = (...((1 * v[q_0]) * v[q_1]) ...) * v[q_{2M'-1}],
// v_q = w_q / sqrt(pi) (`scaled`), is returned.
double quadrature_node(std::int64_t t, int Q, int Mp, const double* x, const double* scaled,
                       std::complex<double>* n);

// v_q = w_q / sqrt(pi), the weights of the rule for the density exp(-x^2)/sqrt(pi).
void scaled_weights(int Q, const double* w, double* scaled);
