// The candidates of the priors' support (p_i > 0) in increasing index: the
// candidates with p_i = 0 take no part in any sum of the rates (rows nor
// columns), so a fast kernel cuts its table, priors and labels to them once
// and its skips are then the plain kernel's in the same order.
#pragma once

#include "core/complex_rows.h"
#include "core/memory_plan.h"
#include "simd/engine/packed_table.h"

#include <memory>

// Their rows of the received table (S's own rows), priors and, where
// labels are given, labels.
struct prior_support {
    int L = 0;
    std::unique_ptr<std::complex<double>*[]> rows;
    std::unique_ptr<double[]> p;
    std::unique_ptr<int[]> labels;
};

int support_size(const double* p, int L);

// Counts the support's arrays into `plan`.
void plan_support(memory_plan& plan, int Ls, bool labels);

// The support of the L priors p over the table S; labels may be null.
void take_support(const complex_row_matrix S, const double* p, const int* labels, int L, prior_support& s);

// The support's priors and, where labels are kept, its m label bits,
// packed beside its table.
struct packed_weights {
    std::unique_ptr<double[]> priors;
    std::unique_ptr<double[]> bits;
    packed_label_bits label_bits;
};
packed_weights pack_weights(const prior_support& s, int m, packed_table& table);
