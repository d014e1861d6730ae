// The steps of the rates that every implementation of their kernel shares:
// the entropies of the priors, the running sums over the noise vectors (of
// the call and of its batches) and the rates formed from them, as
// kernels/rates/rates.h writes them.
#pragma once

#include "core/dimensions.h"
#include "core/memory_plan.h"
#include "kernels/rates/rates.h"

#include <cstdint>
#include <memory>

// H(p) and H(B_k) for k < m, in bits: -(sum p ln p)/ln 2 over the p > 0 in
// increasing index from +0; the probabilities of B_k = 1 and of B_k = 0 are
// the sums of the p_i whose label bit k is 1 and 0, in increasing i. With
// bits false (no labels), H(B_k) is not formed.
struct prior_entropies {
    double H = 0.0;
    double bit[most_label_bits] = {};
};
prior_entropies entropies_of(const double* p, const int* labels, int L, int m, bool bits);

// The sums of a call, or of one batch, over its noise vectors: A, E and G_k,
// and their divisor W.
struct rate_sums {
    double A = 0.0;
    double E = 0.0;
    double W = 0.0;
    double G[most_label_bits] = {};
};

// mi, gmi (with per_bit[m]) and ngmi of a set of sums, those the choice asks
// for (the others NaN).
struct rate_values {
    double mi;
    double gmi;
    double ngmi;
};
rate_values rates_of_sums(const rate_sums& s, const prior_entropies& h, int m, int T, const rate_choice& c,
                          double* per_bit);

// The bound from total = sum_i p_i ln sum_j p_j exp(-d_ij / 2).
double bound_of_total(double total, int Mp, int T);

// Takes the values of a call's noise vectors in their order (t = 0, 1, ...):
// omega_t, e_t, a_t and g_tk, into the call's sums and, with batches, into
// its batch's; W counts the draws (1 for the rule's nodes, whose weights
// sum to 1). finish() writes the rates and their standard errors.
class rate_accumulator {
public:
    rate_accumulator(const rate_noise& noise, int m, int T, const rate_choice& c, const prior_entropies& h);
    void add(double omega, double e, double a, const double* g);
    void finish(rates_result& out);

private:
    void close_batch();
    rate_noise noise_;
    int m_;
    int T_;
    rate_choice choice_;
    prior_entropies h_;
    rate_sums total_;
    rate_sums batch_;
    std::int64_t t_ = 0;
    int b_ = 0;
    std::int64_t batch_end_ = 0;
    std::unique_ptr<double[]> batch_rates_;   // mi, gmi, ngmi of each batch
};

// Counts the accumulator's batch rates into a plan.
void plan_rate_accumulator(memory_plan& plan, const rate_noise& noise);
