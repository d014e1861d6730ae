"""The alphabets of the toolbox: qam, psk and candidate_vectors, with the
same values bit for bit as qam.m, psk.m and candidate_vectors.m."""

import math
import operator

import numpy as np


def _gray(p):
    return p ^ (p >> 1)


def qam(M, *, gray=False):
    """Unit-energy square M-QAM constellation, as a complex128 vector.

    qam(M) for M = 4, 16, 64, ... returns the M points
    (2a - s + 1) + 1j*(2b - s + 1), a, b = 0..s-1, s = sqrt(M), scaled so
    that the mean of abs(c)**2 is 1. Point a*s + b has in-phase index a and
    quadrature index b, as qam.m gives them (the mutual information does not
    depend on the labelling).

    gray=True puts the points in Gray order: point k carries the label k,
    and labels of neighbouring points (in-phase or quadrature) differ in one
    bit. The set of points is the same.
    """
    M = operator.index(M)
    s = math.isqrt(M) if M >= 0 else 0
    if s * s != M or s < 2:
        raise ValueError("qam: M must be a square of an integer >= 2")
    c = np.empty(M, dtype=np.complex128)
    for a in range(s):
        for b in range(s):
            k = (_gray(a) * s + _gray(b)) if gray else a * s + b
            c[k] = complex(2 * a - s + 1, 2 * b - s + 1)
    # mean(abs(c).^2) summed in order, as qam.m computes it.
    energy = 0.0
    for v in c:
        energy += float(np.hypot(v.real, v.imag)) ** 2
    scale = math.sqrt(energy / M)
    return np.array([complex(v.real / scale, v.imag / scale) for v in c])


def psk(M, phase=0.0, *, gray=False):
    """Unit-energy M-PSK constellation, as a complex128 vector.

    psk(M) returns exp(1j*2*pi*k/M), k = 0..M-1; psk(M, phase) rotates every
    point by phase radians, as psk.m does.

    gray=True puts the points in Gray order: point k carries the label k,
    and neighbours on the circle differ in one bit (M a power of two).
    """
    M = operator.index(M)
    if M < 1:
        raise ValueError("psk: M must be a positive integer")
    if gray and M & (M - 1):
        raise ValueError("psk: Gray order needs M a power of two")
    phase = float(phase)
    c = np.empty(M, dtype=np.complex128)
    for p in range(M):
        # The platform's cos and sin of the angle formed as psk.m forms it.
        theta = 2 * math.pi * p / M + phase
        c[_gray(p) if gray else p] = complex(math.cos(theta), math.sin(theta))
    return c


def candidate_vectors(c, N):
    """All N-entry transmit vectors over a constellation.

    Returns the len(c)**N x N complex128 matrix whose rows are every vector
    [c[k1], c[k2], ..., c[kN]]: the Cartesian product in lexicographic order
    of (k1, ..., kN), so the last column varies fastest and the first
    slowest. This is X for a block of N transmit dimensions.
    """
    c = np.asarray(c, dtype=np.complex128).ravel()
    N = operator.index(N)
    if N < 1:
        raise ValueError("candidate_vectors: N must be at least 1")
    L = c.size**N
    k = np.arange(L)
    columns = [c[(k // c.size ** (N - 1 - n)) % c.size] for n in range(N)]
    return np.stack(columns, axis=1) if L else np.empty((0, N), dtype=np.complex128)
