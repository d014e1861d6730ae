// The received constellation table repacked for the fast kernels: for each
// receive dimension k, the real parts of all L rows, then the imaginary
// parts, contiguous over the candidate index, so that consecutive candidates
// load as one vector. The column count is padded to Lp (a multiple of four)
// with zeros; padded candidates take part in no result.
#pragma once

#include "complex_rows.h"

struct packed_table {
    int L;
    int Lp;
    int Mp;
    const double* re;   // re[k*Lp + j] = Re S[j][k]
    const double* im;   // im[k*Lp + j] = Im S[j][k]
};

inline int padded_count(int L) { return (L + 3) / 4 * 4; }

