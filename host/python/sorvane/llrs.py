"""The bit-wise mutual information of a demapper's log-likelihood ratios,
as the toolbox's bitwise_mi_from_llrs.m takes it, in vectorised NumPy."""

from __future__ import annotations

import math
from typing import TYPE_CHECKING, Any, Tuple

import numpy as np

from ._arguments import numbers_array

if TYPE_CHECKING:
    from numpy.typing import ArrayLike, NDArray

CONVENTIONS = ("log_p0_over_p1", "log_p1_over_p0")


def _array(a: Any, name: str, allow_bool: bool) -> NDArray[np.float64]:
    """a as a float64 array of one or two dimensions."""
    if allow_bool and np.asarray(a).dtype.kind == "b":
        array = np.asarray(a)
    else:
        array = numbers_array(a, name)
    if array.dtype.kind == "c":
        raise TypeError(f"{name} must be real, not complex")
    if array.ndim not in (1, 2):
        raise ValueError(f"{name} must be a 1-D or 2-D array, not {array.ndim}-D")
    return array.astype(np.float64)


def bitwise_mi_from_llrs(llrs: ArrayLike, bits: ArrayLike, *,
                         convention: str = "log_p0_over_p1") -> Tuple[float, NDArray[np.float64]]:
    """The bit-wise mutual information of a demapper's LLRs: (mi, per_bit).

    bitwise_mi_from_llrs(llrs, bits, *, convention="log_p0_over_p1") is the
    toolbox's [mi, per_bit] = bitwise_mi_from_llrs(llrs, bits): from the
    log-likelihood ratios lambda that a demapper gave for the bits b sent,
    with z = -(1 - 2 b) lambda,

        per_bit[k] = 1 - (1/n) sum over j of log2(1 + exp(z[k, j])),
        mi = sum(per_bit)   (bits per symbol),

    the bit-wise metric of the deep-learning frameworks. llrs and bits have
    the same shape (m, n): row k holds bit position k of the n samples; a
    1-D array is one bit position. per_bit is a float64 array of the m
    values. For equally likely bits, per_bit[k] estimates the mutual
    information of bit k and the channel output when the LLRs are the exact
    posterior ones, and a lower bound on it (an achievable rate) for any
    other LLRs.

    convention: "log_p0_over_p1" (the default), lambda = log(P(b = 0) /
        P(b = 1)), positive where the demapper believes in a 0; or
        "log_p1_over_p0", lambda = log(P(b = 1) / P(b = 0)), negated first
        (an exact operation).

    Each term is taken as (max(z, 0) + log1p(exp(-|z|))) / log(2), whose
    exp never overflows: LLRs of 0 give exactly 0 bits, perfect LLRs of any
    magnitude (+-1e300 with the right sign, or +-inf) exactly 1 bit, and
    confidently wrong ones a large negative rate, about 1 - |lambda| /
    (n ln 2) for one such sample (-inf for an infinite one). The terms of a
    bit position are summed in increasing sample index and divided by n
    (finite while the sum is below the largest double: with |lambda| <=
    1e300, up to 1e8 samples), mi in increasing k. NumPy's exp and log1p
    may differ from the platform's by an ulp: the result is the toolbox's
    to about 1e-15, not always bit for bit.

    llrs: real numbers (integer or float data), +-inf allowed, not NaN.
    bits: 0 or 1 (bool, integer or float data).

    Raises TypeError for an argument of the wrong type (complex, text, an
    unknown keyword) and ValueError for a wrong value (shapes that differ
    or of other than 1 or 2 dimensions, no samples, bits other than 0 and
    1, a NaN LLR, an unknown convention), naming it.

    Example (lambda = log 3 with b = 0 is P(b = 0) = 3/4: log2(4/3) is
    missed; LLRs of 0 carry nothing):

        mi, per_bit = sorvane.bitwise_mi_from_llrs([[math.log(3), -math.log(3)], [0, 0]], [[0, 1], [0, 1]])
        # per_bit = [log2(3) - 1, 0] = [0.585, 0], mi = 0.585
    """
    lam = _array(llrs, "llrs", False)
    b = _array(bits, "bits", True)
    if lam.shape != b.shape:
        raise ValueError(f"llrs and bits must have the same shape: llrs is {lam.shape}, bits is {b.shape}")
    if lam.size == 0:
        raise ValueError("llrs and bits must not be empty")
    if not np.all((b == 0) | (b == 1)):
        raise ValueError("bits must be 0 or 1")
    if np.isnan(lam).any():
        raise ValueError("llrs must not be NaN")
    if not isinstance(convention, str):
        raise TypeError(f"convention must be a str, not {type(convention).__name__}")
    if convention not in CONVENTIONS:
        raise ValueError(f"convention must be 'log_p0_over_p1' or 'log_p1_over_p0', not {convention!r}")
    if convention == "log_p1_over_p0":
        lam = -lam
    lam = lam.reshape(1, -1) if lam.ndim == 1 else lam
    b = b.reshape(lam.shape)
    n = lam.shape[1]
    z = -(1 - 2 * b) * lam
    t = (np.maximum(z, 0.0) + np.log1p(np.exp(-np.abs(z)))) / math.log(2)
    # cumsum adds in increasing sample index, as the rate is defined (sum's
    # pairwise order would differ in the last bits); every term is >= 0.
    per_bit: NDArray[np.float64] = 1 - np.cumsum(t, axis=1)[:, -1] / n
    mi = 0.0
    for v in per_bit.tolist():
        mi += v
    return mi, per_bit
