// The received constellation table repacked for the fast kernels: for each
// receive dimension k, the real parts of all L rows, then the imaginary
// parts, contiguous over the candidate index, so that consecutive candidates
// load as one vector. The column count is padded to Lp (a multiple of eight,
// two groups of four lanes) with zeros; padded candidates take part in no
// result.
#pragma once

#include "core/complex_rows.h"

#include <memory>

struct packed_table {
    int L;
    int Lp;
    int Mp;
    const double* re;   // re[k*Lp + j] = Re S[j][k]
    const double* im;   // im[k*Lp + j] = Im S[j][k]
    // Every entry finite: then no distance is NaN (differences may overflow
    // to an infinity, but only non-negative squares are added).
    bool finite;
};

inline int padded_count(int L) { return (L + 7) / 8 * 8; }

// The packed copy of S (L x Mp) for the fast kernels, created in a guarded
// region; `table` is set to view it. The owner releases it.
std::unique_ptr<double[]> new_packed_table(const complex_row_matrix S, int L, int Mp, packed_table& table);
