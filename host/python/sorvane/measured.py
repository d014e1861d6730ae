"""The rates of measured or simulated samples under a Gaussian auxiliary
channel, as the plug-in sorvane_measured gives them, bit for bit: the
mismatched-decoding MI, the bit-metric rate (GMI, its per-bit parts, NGMI),
the channel and noise covariance taken, s and the samples used."""

from __future__ import annotations

import dataclasses
from typing import TYPE_CHECKING, Any, Optional, Union

import numpy as np

from . import _arguments, _library

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray

__all__ = ["measured_rates", "Measured"]


@dataclasses.dataclass(frozen=True)
class Measured:
    """What measured_rates returns, in bits per channel use: mi, gmi,
    per_bit (a float64 array of m values), ngmi, channel (the M' x N'
    complex128 H taken), noise (the M' x M' complex128 Sigma taken), s (the
    metric's scaling taken), samples (the count used), and with batches the
    standard errors mi_se, gmi_se, ngmi_se (None without)."""

    mi: float
    gmi: float
    per_bit: NDArray[np.float64]
    ngmi: float
    channel: NDArray[np.complex128]
    noise: NDArray[np.complex128]
    s: float
    samples: int
    mi_se: Optional[float]
    gmi_se: Optional[float]
    ngmi_se: Optional[float]


_OPTIMISE = ("optimise", "optimize")
_NONFINITE = ("refuse", "exclude")


def _choice(v: Any, choices: Any, text: str) -> Optional[str]:
    """v lower case where it is a str among choices (refused where it is
    another str); None where it is no str."""
    if not isinstance(v, str):
        return None
    if v.lower() not in choices:
        raise ValueError(f"{text}, not {v!r}")
    return v.lower()


def _sent(v: Any) -> Any:
    """sent as C-order float64 values and whether they form a vector."""
    array = _arguments.numbers_array(v, "sent")
    if array.dtype.kind == "c":
        raise TypeError("sent must be real, not complex")
    return np.ascontiguousarray(array, dtype=np.float64), sum(n > 1 for n in array.shape) <= 1


def _noise(v: Any, o: _library.MeasuredOptions) -> Any:
    """The noise option into o: a model's name, or a matrix (returned, to be
    kept alive)."""
    text = "noise must be 'full', 'diagonal', 'scalar' or an M x M matrix (M the rows of Y)"
    model = _choice(v, _library.NOISE_MODELS, text)
    if model is not None:
        o.noise = _library.NOISE_MODELS[model]
        return None
    if v is None:
        raise TypeError(text)
    sigma = _arguments.matrix(v, "noise")
    o.noise, o.noise_matrix, o.noise_rows, o.noise_cols = _library.NOISE_GIVEN, _pointer(sigma), *sigma.shape
    return sigma


def _pointer(a: Any) -> Any:
    return a.ctypes.data_as(_library._double_p)


def _s(v: Any, o: _library.MeasuredOptions) -> None:
    text = "s must be a positive finite real scalar or 'optimise'"
    if _choice(v, _OPTIMISE, text) is not None:
        o.optimise_s = 1
    else:
        o.s = _arguments.real(v, "s")


def measured_rates(Y: ArrayLike, sent: ArrayLike, X: ArrayLike, ns: SupportsIndex, *,
                   channel: Optional[ArrayLike] = None, noise: Union[str, ArrayLike] = "full",
                   probs: Optional[ArrayLike] = None, labels: Optional[ArrayLike] = None,
                   s: Union[str, SupportsFloat] = 1.0, batches: Optional[SupportsIndex] = None,
                   nonfinite: str = "refuse") -> Measured:
    y = _arguments.matrix(Y, "Y")
    samples_first = np.ascontiguousarray(y.T)
    sent_values, sent_vector = _sent(sent)
    x = _arguments.matrix(X, "X")
    o = _library.MeasuredOptions()
    kept = [samples_first, sent_values, x]
    if channel is not None:
        h = _arguments.matrix(channel, "channel")
        o.channel, o.channel_rows, o.channel_cols = _pointer(h), *h.shape
        kept.append(h)
    kept.append(_noise(noise, o))
    p = _arguments.probs(probs)
    if p is not None:
        o.probs, o.probs_count = _pointer(p), p.size
    _s(s, o)
    if batches is not None:
        o.batches, o.has_batches = _arguments.double(_arguments.integer(batches, "batches")), 1
    if not isinstance(nonfinite, str):
        raise TypeError(f"nonfinite must be 'refuse' or 'exclude', not {type(nonfinite).__name__}")
    o.exclude = 1 if _choice(nonfinite, _NONFINITE, "nonfinite must be 'refuse' or 'exclude'") \
        == "exclude" else 0
    samples = _library.Samples(_pointer(samples_first), y.shape[0], y.shape[1], _pointer(sent_values),
                               sent_values.size, 1 if sent_vector else 0, _pointer(x), x.shape[0], x.shape[1],
                               _arguments.double(_arguments.integer(ns, "ns")))
    values, per_bit, H, Sigma = _library.measured(samples, o, _arguments.labels(labels))
    se = batches is not None
    return Measured(mi=values["mi"], gmi=values["gmi"], per_bit=per_bit, ngmi=values["ngmi"], channel=H,
                    noise=Sigma, s=values["s"], samples=int(values["samples"]),
                    mi_se=values["mi_se"] if se else None, gmi_se=values["gmi_se"] if se else None,
                    ngmi_se=values["ngmi_se"] if se else None)


measured_rates.__doc__ = """The rates of measured samples under a Gaussian auxiliary channel: a Measured.

    measured_rates(Y, sent, X, ns, *, channel=None, noise="full",
    probs=None, labels=None, s=1.0, batches=None, nonfinite="refuse") is the
    plug-in sorvane_measured(Y, sent + 1, X, ns, 'channel', channel, ...)
    with the same names: the same checks, the same bits. Y (M x n) holds n
    received vectors y_k as columns; sent[k] is the candidate (row of X,
    from 0) sent with sample k. With q(y | x) = CN(H x, Sigma / s), Sigma =
    C C^H, d_kj = s |C^-1 (y_k - H x_j)|^2 and the priors p_j,

        mi = (1/(n T)) sum_k log2( exp(-d_k,sent[k]) / sum_j p_j exp(-d_kj) ),

    the empirical mean of the auxiliary channel's information density (the
    mismatched-decoding rate of a receiver assuming q); per_bit[k], gmi and
    ngmi as rates forms them, with each sample's own label bits. Every sum
    runs in increasing index from +0.

    The dimensions follow the plug-ins' rules with N the columns of X, or
    of channel where given (T = N // ns, Nr = M // T): only the first
    M' = Nr*T rows of Y and N' = ns*T columns of X take part, and the
    first L = 2**(N'*bits) rows of X are the candidates.

    channel: the M x N channel H (its leading M' x N' block, finite); None
        for the least-squares estimate from the samples.
    noise: "full" (the residuals' sample covariance), "diagonal" (its
        diagonal), "scalar" (one variance, its trace / M') or an M x M
        matrix (its leading M' x M' block: finite, Hermitian, positive
        definite).
    probs, labels: as rates takes them; a sent candidate must have a
        positive prior.
    s: a positive finite real (default 1), or "optimise" ("optimize"):
        the s > 0 of the largest mi, by a golden-section search on ln s.
    batches: from 2 to the samples used: consecutive blocks of samples
        give the standard errors mi_se, gmi_se and ngmi_se.
    nonfinite: "refuse" (a sample with a NaN or an infinite used entry is
        refused) or "exclude" (such samples, and their sent values, are left
        out in order; sent is checked for every sample).
    At least N' + M' samples ("full") or N' + 1 ("diagonal", "scalar") must
    be used where the noise is estimated, and N' + 1 where the channel is.
    The names of the noise model, s and nonfinite are read without regard to
    case.

    Raises TypeError for an argument of the wrong type and ValueError for a
    wrong value, naming it (Y, sent[k] from 0, X, ns, channel, noise, probs[i],
    labels[i], s, batches); MemoryError when the call's memory cannot be had.
"""
