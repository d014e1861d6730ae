"""Input distributions for probabilistic shaping, as the toolbox's
maxwell_boltzmann.m, maxwell_boltzmann_for_entropy.m and candidate_probs.m
give them, step for step, with the platform's exp and log2 (math.exp,
math.log2), so that the same inputs give Octave's bits: the
Maxwell-Boltzmann priors of a constellation, the one of a target entropy,
and the product priors of candidate vectors. Every sum runs in increasing
index from +0."""

from __future__ import annotations

import math
import operator
import sys
from typing import TYPE_CHECKING, Any, Tuple

import numpy as np

from ._arguments import numbers_array

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray

# Points whose energy lies within this fraction of the largest energy of
# the least count as the least (maxwell_boltzmann_for_entropy.m's rule).
_LEAST_ENERGY_TOLERANCE = 1e-12
# The bisection's largest number of halvings (the toolbox's).
_HALVINGS = 200
_PROB_SUM_TOLERANCE = 1e-9


def _points(points: Any, what: str) -> NDArray[np.complex128]:
    c = numbers_array(points, f"{what}: points").astype(np.complex128).ravel()
    if c.size == 0:
        raise ValueError(f"{what}: points must not be empty")
    if not np.isfinite(c).all():
        raise ValueError(f"{what}: points must be finite")
    return c


def _real(v: Any, name: str) -> float:
    if isinstance(v, (bool, np.bool_, str, bytes, complex, np.complexfloating)):
        raise TypeError(f"{name} must be a real number, not {type(v).__name__}")
    try:
        x = float(v)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a real number, not {type(v).__name__}") from None
    if not math.isfinite(x):
        raise ValueError(f"{name} must be finite, not {x}")
    return x


def _energies(c: NDArray[np.complex128]) -> NDArray[np.float64]:
    """|x|^2 = abs(x) * abs(x), abs by the platform's hypot as Octave's abs
    takes it (Python's abs of a complex; NumPy's own can differ by an ulp)."""
    a = np.array([abs(x) for x in c.tolist()], dtype=np.float64)
    return a * a


def _sum(v: NDArray[np.float64]) -> float:
    """v's sum in increasing index from +0 (cumsum adds in that order)."""
    return float(np.cumsum(v)[-1]) if v.size else 0.0


def _weights(e: NDArray[np.float64], nu: float) -> NDArray[np.float64]:
    """exp(-nu e_i) / sum_j exp(-nu e_j) for shifted energies e."""
    w = np.array([math.exp(-nu * x) for x in e.tolist()], dtype=np.float64)
    p: NDArray[np.float64] = w / _sum(w)
    return p


def _entropy(e: NDArray[np.float64], nu: float) -> float:
    """-sum p_i log2 p_i over p_i > 0 of the priors at nu, e the energies."""
    p = _weights(e - e.min(), nu)
    q = p[p > 0.0]
    return -_sum(q * np.array([math.log2(x) for x in q.tolist()], dtype=np.float64))


def maxwell_boltzmann(points: ArrayLike, nu: SupportsFloat) -> NDArray[np.float64]:
    """The Maxwell-Boltzmann priors of a constellation: p_i proportional to
    exp(-nu |x_i|^2), as a float64 vector of one value per point.

    points is an array of numbers (any shape, read in C order, as
    candidate_vectors reads it), nu a finite real number (nu > 0 favours the
    points of low energy, nu = 0 gives p uniform). With e_i = |x_i|^2 less
    the smallest of them (the largest for nu < 0),

        w_i = exp(-nu e_i),   p_i = w_i / W,   W = sum_i w_i,

    so that the largest w_i is 1 and no nu underflows every weight.
    """
    c = _points(points, "maxwell_boltzmann")
    x = _real(nu, "maxwell_boltzmann: nu")
    e = _energies(c)
    return _weights(e - (e.min() if x >= 0 else e.max()), x)


def maxwell_boltzmann_for_entropy(points: ArrayLike, H: SupportsFloat) -> Tuple[NDArray[np.float64], float]:
    """The Maxwell-Boltzmann priors of a constellation whose entropy is H
    bits, and their nu: (p, nu), p = maxwell_boltzmann(points, nu).

    The entropy h(nu) falls from log2(n) at nu = 0 (n points) towards
    log2(n0) as nu grows, n0 the number of points of least energy (within
    1e-12 of the largest energy); H must lie above log2(n0) and at most
    log2(n). H = log2(n) gives nu = 0. Otherwise nu = t / s, s the largest energy less
    the least, with t found
    by bisection on the scaled h(t / s): hi = 1, doubled (and lo set to
    the last hi) while h(hi / s) > H; then up to 200 halvings of [lo, hi]
    until the midpoint no longer lies strictly inside, keeping h > H at lo;
    t = (lo + hi) / 2.
    """
    c = _points(points, "maxwell_boltzmann_for_entropy")
    target = _real(H, "maxwell_boltzmann_for_entropy: H")
    n = c.size
    if not 0 < target <= math.log2(n):
        raise ValueError(f"maxwell_boltzmann_for_entropy: H must lie in (0, log2({n})] = (0, {math.log2(n)!r}], "
                         f"not {target!r}")
    if target == math.log2(n):
        return maxwell_boltzmann(c, 0.0), 0.0
    e = _energies(c)
    spread = float(e.max() - e.min())
    least = int(np.count_nonzero(e - e.min() <= _LEAST_ENERGY_TOLERANCE * max(float(e.max()), sys.float_info.min)))
    if target <= math.log2(least):
        raise ValueError(f"maxwell_boltzmann_for_entropy: H must lie above log2({least}) = {math.log2(least)!r}, "
                         f"the entropy that the {least} points of least energy approach as nu grows, "
                         f"not {target!r}")
    lo, hi = 0.0, 1.0
    while _entropy(e, hi / spread) > target:
        if not math.isfinite(2.0 * hi / spread):
            raise ValueError(f"maxwell_boltzmann_for_entropy: H = {target!r} lies too close above "
                             f"log2({least}) = {math.log2(least)!r} for any finite nu")
        lo, hi = hi, 2.0 * hi
    for _ in range(_HALVINGS):
        mid = (lo + hi) / 2.0
        if mid <= lo or mid >= hi:
            break
        if _entropy(e, mid / spread) > target:
            lo = mid
        else:
            hi = mid
    nu = (lo + hi) / 2.0 / spread
    return maxwell_boltzmann(c, nu), nu


def candidate_probs(p: ArrayLike, N: SupportsIndex) -> NDArray[np.float64]:
    """The product priors of the rows of candidate_vectors(points, N), in
    their order, for points sent independently with priors p.

    p is a real vector of one value per point (finite, not negative,
    summing to 1 within 1e-9); row k of candidate_vectors(points, N) is
    [points[k_1], ..., points[k_N]] with k = sum_n k_n len(p)^(N - n) (the
    last index fastest), and its prior is the product taken from the first
    entry on:

        P_k = (...((p[k_1] * p[k_2]) * p[k_3]) ...) * p[k_N].
    """
    q = numbers_array(p, "candidate_probs: p")
    if q.dtype.kind == "c":
        raise TypeError("candidate_probs: p must be real, not complex")
    if q.size == 0 or sum(n > 1 for n in q.shape) > 1:
        raise ValueError("candidate_probs: p must be a non-empty vector")
    values = q.astype(np.float64).ravel()
    if not np.isfinite(values).all() or (values < 0).any():
        raise ValueError("candidate_probs: p must be finite and not negative")
    total = _sum(values)
    if not abs(total - 1.0) <= _PROB_SUM_TOLERANCE:
        raise ValueError(f"candidate_probs: p must sum to 1 within 1e-9, not {total:.17g}")
    if isinstance(N, (bool, np.bool_)):
        raise TypeError("candidate_probs: N must be an integer, not bool")
    try:
        n = operator.index(N)
    except TypeError:
        raise TypeError(f"candidate_probs: N must be an integer, not {type(N).__name__}") from None
    if n < 1:
        raise ValueError("candidate_probs: N must be at least 1")
    P = values
    for _ in range(1, n):
        P = (P[:, None] * values[None, :]).ravel()
    return np.asarray(P, dtype=np.float64)
