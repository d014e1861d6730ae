// The problem dimensions, all 32-bit signed counts. Divisions between counts
// truncate toward zero.
#pragma once

#include "core/complex_rows.h"

// The most label bits a call can have: L = 2^m < 2^31.
constexpr int most_label_bits = 30;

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

// m = N'*bits, N' = Ns*T: the label bits of a candidate, L = 2^m. The
// product is formed in 64 bits, so that the entry's check of m < 31 cannot
// overflow itself; the size checks imply m <= log2 K < 31.
inline long long label_bits(int Ns, int T, int bits) { return static_cast<long long>(Ns) * T * bits; }

// What each kernel recomputes from the counts it is passed:
// N' = Ns*T used transmit dimensions, M' = Nr*T used receive dimensions,
// m = N'*bits label bits, L = 2^m candidates.
struct used_dimensions {
    int Np;
    int Mp;
    int m;
    int L;
};

inline used_dimensions derive_used_dimensions(int Ns, int Nr, int T, int bits)
{
    used_dimensions d;
    d.Np = Ns * T;
    d.Mp = Nr * T;
    d.m = static_cast<int>(label_bits(Ns, T, bits));
    d.L = candidate_count(d.m);
    return d;
}
