// The problem dimensions, all 32-bit signed counts. Divisions between counts
// truncate toward zero.
#pragma once

#include "complex_rows.h"

// What the entry point derives from the host's sizes M x N (chnl_eq), K
// (rows of sym_mod_mat) and the truncated Ns, in this order:
// bits = trunc(ln K / ln 2) / N, T = N / Ns, Nr = M / T.
// Valid for N >= 1, K >= 1 and 1 <= Ns <= N.
struct entry_dimensions {
    int bits;
    int T;
    int Nr;
};

inline entry_dimensions derive_entry_dimensions(int M, int N, int K, int Ns)
{
    entry_dimensions d;
    d.bits = bits_per_dimension(K, N);
    d.T = N / Ns;
    d.Nr = M / d.T;
    return d;
}

// What each kernel recomputes from the counts it is passed:
// N' = Ns*T used transmit dimensions, M' = Nr*T used receive dimensions,
// L = 2^(N'*bits) candidates.
struct used_dimensions {
    int Np;
    int Mp;
    int L;
};

inline used_dimensions derive_used_dimensions(int Ns, int Nr, int T, int bits)
{
    used_dimensions d;
    d.Np = Ns * T;
    d.Mp = Nr * T;
    d.L = candidate_count(d.Np * bits);
    return d;
}
