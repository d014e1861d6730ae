"""The Gaussian draws of rayleigh_channels: L'Ecuyer's combined multiple
recursive generator MRG32k3a (Operations Research, 1999) in exact integer
arithmetic, one substream per realisation, and the ratio of uniforms, with
the bits of the toolbox's rayleigh_channels.m.

Realisation i of seed s reads the generator from position s*2**127 + i*2**76
after the state (12345, ..., 12345), reached by jumping with the matrices
A**(2**(76 + j)). A state holds (x[n-3], x[n-2], x[n-1]) and advances as
x1[n] = (a12 x1[n-2] - a13 x1[n-3]) mod m1, x2[n] = (a21 x2[n-1] -
a23 x2[n-3]) mod m2; a uniform is d / (m1 + 1), d = (x1 - x2) mod m1 taken in
1..m1. Every integer stays below 2**53, exact in int64 (and in the doubles
of the toolbox).
"""

from __future__ import annotations

import math
from functools import lru_cache
from typing import TYPE_CHECKING, List, Tuple

import numpy as np

if TYPE_CHECKING:
    from numpy.typing import NDArray

    Matrix = Tuple[Tuple[int, int, int], Tuple[int, int, int], Tuple[int, int, int]]

m1 = 4294967087
m2 = 4294944443
a12, a13 = 1403580, 810728
a21, a23 = 527612, 1370589
# sqrt(2/e), the half-width of the ratio-of-uniforms region in v, as the
# toolbox writes it.
b = 0.8577638849607068
OFFSET_BITS = 51
SEED_BITS = 32


def _product(A: Matrix, B: Matrix, m: int) -> Matrix:
    rows = tuple(tuple(sum(A[i][k] * B[k][j] for k in range(3)) % m for j in range(3)) for i in range(3))
    return rows  # type: ignore[return-value]


@lru_cache(maxsize=None)
def jumps() -> Tuple[List[Matrix], List[Matrix]]:
    """A1**(2**(76 + j)) mod m1 and A2**(2**(76 + j)) mod m2, j = 0..82: the
    jumps by 2**76 (a realisation's substream) to 2**158 (the seeds' bits,
    j = 51 + bit)."""
    A1: Matrix = ((0, 1, 0), (0, 0, 1), (m1 - a13, a12, 0))
    A2: Matrix = ((0, 1, 0), (0, 0, 1), (m2 - a23, 0, a21))
    for _ in range(76):
        A1, A2 = _product(A1, A1, m1), _product(A2, A2, m2)
    P1, P2 = [], []
    for _ in range(OFFSET_BITS + SEED_BITS):
        P1.append(A1)
        P2.append(A2)
        A1, A2 = _product(A1, A1, m1), _product(A2, A2, m2)
    return P1, P2


def _mul_mod(a: int, x: NDArray[np.int64], m: int) -> NDArray[np.int64]:
    # a*x mod m for 0 <= a, x < m < 2**32, through x = xh*2**16 + xl.
    xh = x >> 16
    xl = x & 0xFFFF
    return ((a * xh) % m * 65536 + a * xl) % m


def _apply(P: Matrix, S: NDArray[np.int64], m: int) -> NDArray[np.int64]:
    """Each row s of S replaced by P s mod m."""
    T = np.zeros_like(S)
    for i in range(3):
        for j in range(3):
            T[:, i] = (T[:, i] + _mul_mod(P[i][j], S[:, j], m)) % m
    return T


def states(seed: int, realisations: NDArray[np.int64]) -> Tuple[NDArray[np.int64], NDArray[np.int64]]:
    """The two component states (K x 3) at the start of each realisation's
    substream."""
    P1, P2 = jumps()
    K = realisations.size
    s1 = np.full((K, 3), 12345, dtype=np.int64)
    s2 = np.full((K, 3), 12345, dtype=np.int64)
    for j in range(OFFSET_BITS):
        lanes = np.flatnonzero((realisations >> j) & 1)
        if lanes.size:
            s1[lanes] = _apply(P1[j], s1[lanes], m1)
            s2[lanes] = _apply(P2[j], s2[lanes], m2)
    for j in range(SEED_BITS):
        if (seed >> j) & 1:
            s1 = _apply(P1[OFFSET_BITS + j], s1, m1)
            s2 = _apply(P2[OFFSET_BITS + j], s2, m2)
    return s1, s2


def _uniform(s1: NDArray[np.int64], s2: NDArray[np.int64]) -> NDArray[np.float64]:
    """The next uniform of every lane; s1 and s2 advance in place."""
    p1 = (a12 * s1[:, 1] - a13 * s1[:, 0]) % m1
    p2 = (a21 * s2[:, 2] - a23 * s2[:, 0]) % m2
    s1[:, :2] = s1[:, 1:]
    s1[:, 2] = p1
    s2[:, :2] = s2[:, 1:]
    s2[:, 2] = p2
    d = p1 - p2
    d[d <= 0] += m1
    return d / float(m1 + 1)


def gaussians(seed: int, realisations: NDArray[np.int64], count: int) -> NDArray[np.float64]:
    """(K, count): row k the first `count` N(0, 1) values of realisation
    realisations[k]. For a pair (u, w), x = ((2 w - 1) b) / u is taken when
    x**2 <= -4 log(u), log that of the C library (math.log), as in Octave."""
    s1, s2 = states(seed, realisations)
    values = np.zeros((realisations.size, count))
    filled = np.zeros(realisations.size, dtype=np.int64)
    lanes = np.arange(realisations.size)
    while lanes.size:
        t1, t2 = s1[lanes], s2[lanes]
        u = _uniform(t1, t2)
        w = _uniform(t1, t2)
        s1[lanes], s2[lanes] = t1, t2
        x = ((2 * w - 1) * b) / u
        bound = -4 * np.array([math.log(v) for v in u.tolist()])
        take = lanes[x * x <= bound]
        values[take, filled[take]] = x[x * x <= bound]
        filled[take] += 1
        lanes = lanes[filled[lanes] < count]
    return values
