// Every rate of one link from one set of noise vectors, for candidates sent
// with priors p_i: the mutual information, the bit-metric rate (GMI) with
// its per-bit parts and NGMI, and the Jensen lower bound. The noise is
// random draws (sorvane's source and order) or the Gauss-Hermite product
// rule (noise/gauss_hermite.h).
//
// With the channel divided by sqrt(noise_power), S_i the received points,
// d_ij(n) = |S_i - S_j + n|^2, over noise vectors n_t with weights omega_t
// (1 each for W = sim_num draws; the rule's weights and W = 1 for nodes), and
// l_i(t) = ln sum_j p_j exp(-d_ij(n_t)), l_ik(t) the same over the j whose
// label agrees with i's in bit k:
//   A = sum_t omega_t a_t,  a_t = sum_i p_i l_i(t),
//   E = sum_t omega_t e_t,  e_t = |n_t|^2,
//   G_k = sum_t omega_t g_tk,  g_tk = sum_i p_i (l_i(t) - l_ik(t)),
//   mi = 0 - (E/W + A/W) / (T ln 2),
//   per_bit[k] = H(B_k) - (G_k/W) / ln 2,
//   gmi = ((H(p) - sum_k H(B_k)) + sum_k per_bit[k]) / T,
//   ngmi = 1 - (H(p) - T gmi) / m,
//   bound = (-(sum_i p_i ln sum_j p_j exp(-d_ij(0)/2)) / ln 2 - M' (1/ln 2 - 1)) / T,
//   entropy = H(p) / T,
// H(p) = -(sum_i p_i ln p_i) / ln 2 over p_i > 0, H(B_k) the entropy of
// label bit k under p. Every sum runs in increasing index from +0; a term
// p_j exp(-d) is the product of p_j and the exponential; candidates with
// p_j = 0 take no part in any sum (rows nor columns). ln is the shifted
// logarithm of kernels/common/steps.h where a sum lies below DBL_MIN. With
// p uniform, mi, gmi and bound are sorvane's, sorvane_gmi's and
// sorvane_floor's quantities (to rounding).
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "kernels/common/options.h"

// The noise of a call: `draws` Monte Carlo draws, or the product rule of
// `quadrature` = Q points per real receive dimension (exactly one is
// positive), and with draws, `batches` consecutive batches for the standard
// errors (0 for none; else 2 <= batches <= draws). Batch b holds draws
// floor(b draws / batches) .. floor((b + 1) draws / batches) - 1.
struct rate_noise {
    int draws = 0;
    int quadrature = 0;
    int batches = 0;
};

// Which rates a call computes: the MI, the bit metric (gmi, per_bit, ngmi),
// the bound.
struct rate_choice {
    bool mi = true;
    bool gmi = true;
    bool bound = true;
};

// A call's inputs beside the link: the L priors (checked: finite, >= 0,
// summing to 1 within prior_sum_tolerance), the L distinct labels in
// 0..L-1 (read only where gmi is asked for), the noise and the rates.
struct rates_input {
    const double* probs;
    const int* labels;
    rate_noise noise;
    rate_choice rates;
};

// What a call gives: the rates asked for (the others are left NaN), and
// with batches their standard errors sqrt(sum_b (r_b - mean)^2 / (B (B - 1)))
// over the batches' rates r_b (NaN without batches). per_bit is the
// caller's buffer of m values (written only where gmi is asked for).
struct rates_result {
    double mi;
    double gmi;
    double ngmi;
    double bound;
    double entropy;
    double mi_se;
    double gmi_se;
    double ngmi_se;
    double* per_bit;
};
