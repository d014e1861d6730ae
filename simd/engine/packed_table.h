// The received constellation table repacked for the fast kernels: for each
// receive dimension k, the real parts of all L rows, then the imaginary
// parts, contiguous over the candidate index, so that consecutive candidates
// load as one vector. Each array is padded to `stride` candidates (a
// multiple of eight, two groups of four lanes) with zeros; padded
// candidates take part in no result.
#pragma once

#include "core/complex_rows.h"
#include "core/dimensions.h"
#include "core/memory_plan.h"

#include <memory>

struct packed_table {
    int L;
    int stride;   // padded_count(L): the arrays lie stride doubles apart
    int Mp;
    const double* re;   // re[k*stride + j] = Re S[j][k]
    const double* im;   // im[k*stride + j] = Im S[j][k]
    // Every entry finite: then no distance is NaN (differences may overflow
    // to an infinity, but only non-negative squares are added).
    bool finite;
    // With priors, probs[j] = p_j > 0 of each candidate (zeros past L), and
    // every term of column j is p_j * exp(a); c = prior_exponent =
    // ceil(log2 max_j p_j) shifts the skip thresholds
    // (engine/skip_threshold.h). Null and 0: every term is exp(a).
    const double* probs = nullptr;
    int prior_exponent = 0;
};

// The candidates' label bits in the packed table's layout, for the
// bit-metric kernel: bit[k * stride + i] is 1.0 where bit k of candidate i's
// label (k = 0 the most significant of m) is set, else 0.0; padded
// candidates 0.0.
struct packed_label_bits {
    int m;
    const double* bit;
};

// L rounded up to a multiple of eight; eight more where that is a multiple
// of 64: the arrays of the dimensions lie this many doubles apart, and a
// stride of a multiple of 512 bytes would put the same column of 16 arrays into at
// most eight sets of a cache with 4 KiB ways (and of 64 KiB ways, for a
// multiple of 8 KiB), where they evict each other. Exact for L <= 2^30.
inline int padded_count(int L)
{
    const int n = (L + 7) / 8 * 8;
    return n % 64 == 0 ? n + 8 : n;
}

// The packed copy of S (L x Mp) for the fast kernels, created in a guarded
// region; `table` is set to view it. The owner releases it.
std::unique_ptr<double[]> new_packed_table(const complex_row_matrix S, int L, int Mp, packed_table& table);
// Counts that copy into `plan`.
void plan_packed_table(memory_plan& plan, int L, int Mp);

// The priors p[0..L-1] (each > 0, the largest at most 2) in the table's
// layout, created in a guarded region; table.probs and table.prior_exponent
// are set from them. The owner releases them.
std::unique_ptr<double[]> new_packed_priors(const double* p, packed_table& table);
// Counts those priors into `plan`.
void plan_packed_priors(memory_plan& plan, int L);

// The packed bits of labels[0..L-1], m bits each, created in a guarded
// region; `bits` is set to view them. The owner releases them.
std::unique_ptr<double[]> new_packed_label_bits(const int* labels, int L, int m, packed_label_bits& bits);
// Counts those bits into `plan`.
void plan_packed_label_bits(memory_plan& plan, int L, int m);
