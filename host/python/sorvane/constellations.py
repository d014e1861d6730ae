"""The alphabets of the toolbox: qam, psk and candidate_vectors, with the
same values bit for bit as qam.m, psk.m and candidate_vectors.m."""

from __future__ import annotations

import math
import operator
from typing import TYPE_CHECKING, Any

import numpy as np

from ._arguments import numbers_array

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray


def _gray(p: int) -> int:
    return p ^ (p >> 1)


def _index(v: Any, what: str) -> int:
    if isinstance(v, (bool, np.bool_)):
        raise TypeError(f"{what} must be an integer, not bool")
    try:
        return operator.index(v)
    except TypeError:
        raise TypeError(f"{what} must be an integer, not {type(v).__name__}") from None


def _flag(v: Any, what: str) -> bool:
    if not isinstance(v, (bool, np.bool_)):
        raise TypeError(f"{what} must be True or False, not {type(v).__name__}")
    return bool(v)


def qam(M: SupportsIndex, gray: bool = False) -> NDArray[np.complex128]:
    """Unit-energy square M-QAM constellation, as a complex128 vector.

    qam(M) for M = 4, 16, 64, ... returns the M points
    (2a - s + 1) + 1j*(2b - s + 1), a, b = 0..s-1, s = sqrt(M), scaled so
    that the mean of abs(c)**2 is 1. Point a*s + b has in-phase index a and
    quadrature index b, as qam.m gives them (the mutual information does not
    depend on the labelling).

    gray: True (qam(16, True) or qam(16, gray=True)) puts the points in Gray
    order, as qam(M, 'gray') does, for s a power of two: point k carries the
    label k, whose high log2(s) bits are the Gray code of its in-phase index
    and whose low bits that of its quadrature index, so that labels of
    neighbouring points (in-phase or quadrature) differ in one bit. The set
    of points is the same.
    """
    M = _index(M, "qam: M")
    gray = _flag(gray, "qam: gray")
    s = math.isqrt(M) if M >= 0 else 0
    if s * s != M or s < 2:
        raise ValueError("qam: M must be a square of an integer >= 2")
    if gray and s & (s - 1):
        raise ValueError("qam: a Gray labelling needs sqrt(M) to be a power of two")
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


def psk(M: SupportsIndex, phase: SupportsFloat = 0.0, gray: bool = False) -> NDArray[np.complex128]:
    """Unit-energy M-PSK constellation, as a complex128 vector.

    psk(M) returns exp(1j*2*pi*k/M), k = 0..M-1; psk(M, phase) rotates every
    point by phase radians, as psk.m does.

    gray: True (psk(8, 0.0, True) or psk(8, gray=True)) puts the points in
    Gray order: point k carries the label k, and neighbours on the circle
    differ in one bit (M a power of two).
    """
    M = _index(M, "psk: M")
    if isinstance(phase, (bool, np.bool_, str, bytes)) or isinstance(phase, (complex, np.complexfloating)):
        raise TypeError(f"psk: phase must be a real number, not {type(phase).__name__}")
    try:
        theta0 = float(phase)
    except (TypeError, ValueError):
        raise TypeError(f"psk: phase must be a real number, not {type(phase).__name__}") from None
    gray = _flag(gray, "psk: gray")
    if M < 1:
        raise ValueError("psk: M must be a positive integer")
    if gray and M & (M - 1):
        raise ValueError("psk: Gray order needs M a power of two")
    c = np.empty(M, dtype=np.complex128)
    for p in range(M):
        # The platform's cos and sin of the angle formed as psk.m forms it.
        theta = 2 * math.pi * p / M + theta0
        c[_gray(p) if gray else p] = complex(math.cos(theta), math.sin(theta))
    return c


def candidate_vectors(c: ArrayLike, N: SupportsIndex) -> NDArray[np.complex128]:
    """All N-entry transmit vectors over a constellation.

    Returns the len(c)**N x N complex128 matrix whose rows are every vector
    [c[k1], c[k2], ..., c[kN]]: the Cartesian product in lexicographic order
    of (k1, ..., kN), so the last column varies fastest and the first
    slowest. This is X for a block of N transmit dimensions. c is an array
    of numbers (any shape, read in C order); N a positive integer.
    """
    array = numbers_array(c, "candidate_vectors: c")
    points = array.astype(np.complex128).ravel()
    N = _index(N, "candidate_vectors: N")
    if N < 1:
        raise ValueError("candidate_vectors: N must be at least 1")
    L = points.size**N
    k = np.arange(L)
    columns = [points[(k // points.size ** (N - 1 - n)) % points.size] for n in range(N)]
    return np.stack(columns, axis=1) if L else np.empty((0, N), dtype=np.complex128)
