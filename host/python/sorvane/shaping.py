"""Input distributions for probabilistic shaping, as the toolbox's
maxwell_boltzmann.m, maxwell_boltzmann_for_entropy.m and candidate_probs.m
give them: the Maxwell-Boltzmann priors of a constellation, the one of a
target entropy, and the product priors of candidate vectors, each sum and
product in the order written below (the same values to about 1e-15)."""

from __future__ import annotations

import math
import operator
from typing import TYPE_CHECKING, Any, Tuple

import numpy as np

from ._arguments import numbers_array

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray

# Doublings of the bracket's upper end: 2^1100 passes every double.
_DOUBLINGS = 1100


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
    """|x|^2 = re^2 + im^2 of each point, the real square first."""
    return c.real * c.real + c.imag * c.imag


def _distribution(e: NDArray[np.float64], nu: float) -> NDArray[np.float64]:
    """The Maxwell-Boltzmann priors of the energies e at nu (the steps of
    maxwell_boltzmann's text)."""
    a = nu * e
    w = np.exp(-(a - a.min()))
    # cumsum adds in index order from the first term, which +0 leaves as it is.
    p: NDArray[np.float64] = w / np.cumsum(w)[-1]
    return p


def _entropy(p: NDArray[np.float64]) -> float:
    """-(sum of p_i ln p_i over p_i > 0, in increasing i from +0) / ln 2."""
    q = p[p > 0.0]
    total = float(np.cumsum(q * np.log(q))[-1]) if q.size else 0.0
    return -total / math.log(2.0)


def maxwell_boltzmann(points: ArrayLike, nu: SupportsFloat) -> NDArray[np.float64]:
    """The Maxwell-Boltzmann priors of a constellation: p_i proportional to
    exp(-nu |x_i|^2), as a float64 vector of one value per point.

    points is an array of numbers (any shape, read in C order, as
    candidate_vectors reads it), nu a finite real number (nu > 0 favours the
    points of low energy, nu = 0 gives p uniform). With e_i = re(x_i)^2 +
    im(x_i)^2, a_i = nu * e_i and s the smallest a_i:

        w_i = exp(-(a_i - s)),   p_i = w_i / W,   W = sum_i w_i

    (W summed in increasing i from +0). Subtracting s leaves p as it is and
    keeps the largest w_i at 1, so that no nu underflows every weight.
    """
    c = _points(points, "maxwell_boltzmann")
    return _distribution(_energies(c), _real(nu, "maxwell_boltzmann: nu"))


def maxwell_boltzmann_for_entropy(points: ArrayLike, H: SupportsFloat) -> Tuple[NDArray[np.float64], float]:
    """The Maxwell-Boltzmann priors of a constellation whose entropy is H
    bits, and their nu: (p, nu), p = maxwell_boltzmann(points, nu).

    The entropy h(nu) = -(sum_i p_i ln p_i over p_i > 0, in increasing i
    from +0) / ln 2 falls from log2(len(points)) at nu = 0 towards the
    entropy of the points of least energy as nu grows; H must lie between
    them. nu >= 0 is found by bisection:
      - H >= h(0): nu = 0 (p uniform up to rounding);
      - hi = 1, doubled while h(hi) > H (at most 1100 times);
      - lo = 0; while mid = (lo + hi) / 2 lies strictly between lo and hi:
        hi = mid if h(mid) <= H, else lo = mid;
      - nu = hi, the smallest double found with h(nu) <= H.
    """
    c = _points(points, "maxwell_boltzmann_for_entropy")
    target = _real(H, "maxwell_boltzmann_for_entropy: H")
    e = _energies(c)
    least = int(np.count_nonzero(e == e.min()))
    if not math.log2(least) <= target <= math.log2(c.size):
        raise ValueError(f"maxwell_boltzmann_for_entropy: H must lie from log2({least}) = {math.log2(least)!r} "
                         f"(the points of least energy) to log2({c.size}) = {math.log2(c.size)!r}, not {target!r}")
    if _entropy(_distribution(e, 0.0)) <= target:
        return _distribution(e, 0.0), 0.0
    hi = 1.0
    for _ in range(_DOUBLINGS):
        if _entropy(_distribution(e, hi)) <= target:
            break
        hi = 2.0 * hi
    lo = 0.0
    while True:
        mid = (lo + hi) / 2.0
        if not lo < mid < hi:
            break
        if _entropy(_distribution(e, mid)) <= target:
            hi = mid
        else:
            lo = mid
    return _distribution(e, hi), hi


def candidate_probs(p: ArrayLike, N: SupportsIndex) -> NDArray[np.float64]:
    """The product priors of the rows of candidate_vectors(points, N), in
    their order, for points sent independently with priors p.

    p is a real array of one value per point (any shape, read in C order);
    row k of candidate_vectors(points, N) is [points[k_1], ..., points[k_N]]
    with k = sum_n k_n len(p)^(N - n) (the last index fastest), and its
    prior is the product taken from the first entry on:

        P_k = (...((p[k_1] * p[k_2]) * p[k_3]) ...) * p[k_N].
    """
    q = numbers_array(p, "candidate_probs: p")
    if q.dtype.kind == "c":
        raise TypeError("candidate_probs: p must be real, not complex")
    values = q.astype(np.float64).ravel()
    if isinstance(N, (bool, np.bool_)):
        raise TypeError("candidate_probs: N must be an integer, not bool")
    try:
        n = operator.index(N)
    except TypeError:
        raise TypeError(f"candidate_probs: N must be an integer, not {type(N).__name__}") from None
    if n < 1:
        raise ValueError("candidate_probs: N must be at least 1")
    L = values.size**n
    k = np.arange(L)
    P = values[(k // values.size ** (n - 1)) % values.size] if L else np.empty(0)
    for j in range(1, n):
        P = P * values[(k // values.size ** (n - 1 - j)) % values.size]
    return np.asarray(P, dtype=np.float64)
