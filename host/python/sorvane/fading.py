"""Fading sweeps: ergodic and outage rates over many channel realisations,
serially or on any executor, with the bits of the toolbox's
sorvane_ergodic and rayleigh_channels in Octave.

Realisations count from 0 here and from 1 in the toolbox: Python's
realisation i is the toolbox's k = i + 1, page H[:, :, i] is
H(:, :, i + 1), and both are seeded with seed + i (the toolbox's
seed + k - 1), so ergodic(..., realisations=[i]) gives the bits of
sorvane_ergodic(..., 'realisations', i + 1) and rayleigh_channels(M, N, s,
[i]) the page of rayleigh_channels(M, N, s, i + 1).
"""

from __future__ import annotations

import builtins
import dataclasses
import math
import time
from typing import (TYPE_CHECKING, Any, Callable, Dict, Iterable, List, Mapping, NamedTuple, Optional, Sequence,
                    Tuple, Union)

import numpy as np

from . import _arguments, _mrg32k3a

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray

    Channels = Union[ArrayLike, Callable[[NDArray[np.int64]], ArrayLike]]
    MapLike = Callable[[Callable[[Any], Any], Iterable[Any]], Iterable[Any]]

MEASURES = ("mi", "gmi", "floor", "rates_mi", "rates_gmi", "rates_ngmi", "rates_bound")
# The keywords of rates that rates_options may hold: sim_num gives the
# draws, the measures the rates, the spread over realisations the error.
RATES_OPTIONS = ("probs", "labels", "quadrature")
SEED_MAX = 2**32 - 1
REALISATION_LIMIT = 2**51


@dataclasses.dataclass(frozen=True)
class Summary:
    """One measure over the realisations run, as ergodic_summary gives it:
    per_realisation (the K rates, bits per channel use, in the order of the
    realisations), ergodic (their mean), se (its standard error,
    std/sqrt(K) with the K - 1 variance; NaN for K = 1) and outage (the
    rates at the percentiles)."""

    per_realisation: NDArray[np.float64]
    ergodic: float
    se: float
    outage: NDArray[np.float64]


@dataclasses.dataclass(frozen=True)
class Ergodic:
    """What ergodic returns: the realisations run (0-based) and their seeds
    (seed + i), the measures and percentiles, the wall time in seconds, and
    a Summary for each measure asked for (None for the others)."""

    realisations: NDArray[np.int64]
    seeds: NDArray[np.int64]
    measures: Tuple[str, ...]
    percentiles: NDArray[np.float64]
    seconds: float
    mi: Optional[Summary] = None
    gmi: Optional[Summary] = None
    floor: Optional[Summary] = None
    rates_mi: Optional[Summary] = None
    rates_gmi: Optional[Summary] = None
    rates_ngmi: Optional[Summary] = None
    rates_bound: Optional[Summary] = None


def ergodic(channels: Channels, X: ArrayLike, noise_power: Union[SupportsFloat, SupportsIndex], ns: SupportsIndex,
            sim_num: SupportsIndex, seed: SupportsIndex, *,
            measures: Union[str, Sequence[str]] = ("mi",), percentiles: ArrayLike = (10,),
            realisations: Optional[Sequence[SupportsIndex]] = None, map: Optional[MapLike] = None,
            workers: SupportsIndex = 1, rates_options: Optional[Mapping[str, Any]] = None) -> Ergodic:
    """Ergodic and outage rates over channel realisations: the toolbox's
    sorvane_ergodic, realisation for realisation the same bits.

    ergodic(channels, X, noise_power, ns, sim_num, seed) runs every
    realisation i, channels[:, :, i] of an (M, N, R) array, with the other
    inputs those of mutual_information, and returns an Ergodic (below).
    Realisation i is seeded with seed + i just before its call, so its
    result depends on i alone: any split of the realisations over
    processes, tasks or machines gives the same bits. Realisation i is the
    toolbox's k = i + 1, seeded there with seed + k - 1, the same seed.

    measures: a name or a sequence of distinct names, default ("mi",):
        "mi" (mutual_information), "gmi" (gmi's rate, with its default
        labels: candidate i carries label i) and "floor" (lower_bound, which
        draws no noise); and "rates_mi", "rates_gmi", "rates_ngmi",
        "rates_bound": the fields mi, gmi, ngmi and bound of rates, from one
        call per realisation for all of them (paired), with sim_num draws
        or the quadrature of rates_options. Every measure that draws noise
        sees the same draws.
    rates_options: keywords of rates for the rates_ measures, a mapping of
        "probs", "labels" and "quadrature" (Q in place of the sim_num
        draws); None (the default) for none. As the toolbox's
        'rates_options' cell.
    percentiles: the outage percentiles, a number or a sequence of them,
        each from 0 to 100 (default 10: the rate that 90 % of the
        realisations reach), read as ergodic_summary says.
    realisations: the indices i to run (default all of range(R)), for one
        task's slice; distinct integers from 0 to R - 1, at least one, each
        still seeded with seed + i. seed + i must stay at most 2**32 - 1.
    map: None (the default) runs the realisations here, one after another;
        otherwise any map-like callable, map(function, tasks) giving an
        iterable of the results: an executor's map (concurrent.futures'
        ProcessPoolExecutor or ThreadPoolExecutor, mpi4py.futures'
        MPIPoolExecutor, a Dask Client's get_executor()), multiprocessing's
        Pool.map, or for a Dask Client c `lambda f, xs:
        c.gather(c.map(f, xs))`. The function is realisation_values of this
        module and each task one realisation's inputs (a Task), both
        picklable; each result carries its realisation's place, so the
        results are combined in the order of the realisations however the
        map gives them back, and every map gives the serial bits. The
        workers need sorvane importable. The ranges of ns and sim_num are
        checked by the rate functions, raised where the map runs them and
        passed back as the map passes exceptions.
    workers: the threads of each realisation's calls, as the rate functions
        take it (an int, default 1; -1 for all the cores of the machine that
        runs the call); every count gives the same bits. On a map of P
        processes a sweep runs up to P * workers threads.

    channels may also be a callable f with f(ks) the (M, N, len(ks))
    realisations ks (a 1-D int64 array of the indices run), for example
    functools.partial(rayleigh_channels, 2, 2, 7), picklable and the
    toolbox's @(k) rayleigh_channels(2, 2, 7, k) page for page; realisations
    is then required. It is called once, here, and its pages go to the map.

    The Ergodic holds realisations (the K indices run, int64), seeds
    (seed + realisations), measures, percentiles, seconds (the wall time of
    the runs), and for each measure asked for a Summary under its name:
    r.mi.per_realisation (the K estimates, bits per channel use), r.mi.ergodic
    (their mean, the ergodic rate), r.mi.se (its standard error) and
    r.mi.outage (the rates at the percentiles). As each realisation has a
    seed of its own, the spread across realisations holds both the channel's
    variance and the noise draws' (var_H + s2/sim_num), so se already
    accounts for the finite sim_num.

        H = sorvane.rayleigh_channels(2, 2, 7, range(200))
        X = sorvane.candidate_vectors(sorvane.qam(16), 2)
        r = sorvane.ergodic(H, X, 0.1, 2, 200, 1, measures=("mi", "floor"))
        print(r.mi.ergodic, r.mi.se, r.mi.outage[0])

    Raises TypeError for an argument of the wrong type and ValueError for
    one out of range, named as here, before any realisation runs, but for
    the ranges of ns and sim_num (see map)."""
    names = _measures(measures)
    p = _percentiles(percentiles)
    if map is not None and not callable(map):
        raise TypeError(f"map must be a callable such as an executor's map, not {type(map).__name__}")
    options = _rates_options(rates_options)
    H, ks = _pages(channels, realisations)
    first = _seed(seed, max(ks))
    shared = (_arguments.matrix(X, "X"), _noise_power(noise_power), _arguments.integer(ns, "ns"),
              _arguments.integer(sim_num, "sim_num"), names, _workers(workers), options)
    tasks = [Task(j, np.ascontiguousarray(H[:, :, j]), first + k, *shared) for j, k in enumerate(ks)]
    started = time.perf_counter()
    values = np.full((len(ks), len(names)), np.nan)
    done = [False] * len(ks)
    for j, v in (builtins.map if map is None else map)(realisation_values, tasks):
        done[j] = True
        values[j] = v
    if not all(done):
        raise RuntimeError(f"map gave back {sum(done)} of the {len(ks)} realisations")
    summaries = {m: ergodic_summary(values[:, n], p) for n, m in enumerate(names)}
    return Ergodic(np.array(ks, dtype=np.int64), first + np.array(ks, dtype=np.int64), names, p,
                   time.perf_counter() - started, **summaries)


def rayleigh_channels(M: SupportsIndex, N: SupportsIndex, seed: SupportsIndex,
                      realisations: Sequence[SupportsIndex]) -> NDArray[np.complex128]:
    """Reproducible Rayleigh fading channels: the (M, N, K) complex array whose
    page H[:, :, k] is realisation realisations[k] of seed, with i.i.d.
    CN(0, 1) entries (real and imaginary parts N(0, 1/2), E|h|**2 = 1).

    Realisation i depends on seed and i alone, so a slice is the pages of
    the whole: rayleigh_channels(2, 2, 7, range(4, 8)) is, bit for bit,
    rayleigh_channels(2, 2, 7, range(8))[:, :, 4:]. It is page i + 1 of
    the toolbox's rayleigh_channels(M, N, seed, realisations) (realisation
    i here, i + 1 there), with the same bits on the same machine: the
    values are quotients of exact integers of MRG32k3a, and only the
    acceptance test of the ratio of uniforms calls a platform function,
    the C library's log, as Octave does (see _mrg32k3a). The draws fill
    the entries in column-major order, each real part before its imaginary
    part, scaled by sqrt(1/2); they do not touch any other generator.

    M, N: positive integers; seed: an integer from 0 to 2**32 - 1;
    realisations: a 1-D sequence of integers from 0 to 2**51 - 1 (repeats
    give the same page again). With functools.partial(rayleigh_channels,
    M, N, seed) as ergodic's channels, each realisation i is made from i.

    Raises TypeError for an argument of the wrong type and ValueError for
    one out of range."""
    M = _arguments.integer(M, "M")
    N = _arguments.integer(N, "N")
    if M < 1 or N < 1:
        raise ValueError(f"M and N must be positive, not {M} and {N}")
    s = _arguments.integer(seed, "seed")
    if not 0 <= s <= SEED_MAX:
        raise ValueError(f"seed must lie from 0 to 2**32 - 1, not {s}")
    ks = np.array(_indices(realisations, "realisations", REALISATION_LIMIT), dtype=np.int64)
    K = ks.size
    values = _mrg32k3a.gaussians(s, ks, 2 * M * N) * math.sqrt(0.5)
    # Row k holds re(H(1)), im(H(1)), re(H(2)), ... with H(:) column-major.
    H = np.empty((K, N, M), dtype=np.complex128)
    H.real = values[:, 0::2].reshape(K, N, M)
    H.imag = values[:, 1::2].reshape(K, N, M)
    return np.ascontiguousarray(H.transpose(2, 1, 0))


def ergodic_summary(values: ArrayLike, percentiles: ArrayLike = (10,)) -> Summary:
    """The Summary of the rates of K >= 1 realisations, with the bits of the
    toolbox's ergodic_summary: the mean a sum in order over K, the standard
    error sqrt(sum in order of (v - mean)**2 / (K - 1)) / sqrt(K), and
    percentile p the sorted rates read at the 1-based position K*p/100 + 1/2,
    clipped to 1..K and interpolated linearly (sorted rate j stands for
    percentile 100*(j - 1/2)/K, the rule of MATLAB's prctile)."""
    v = _rates(values)
    p = _percentiles(percentiles)
    K = v.size
    total = 0.0
    for x in v.tolist():
        total += x
    mean = total / K
    se = math.nan
    if K > 1:
        squares = 0.0
        for x in v.tolist():
            d = x - mean
            squares += d * d
        se = math.sqrt(squares / (K - 1)) / math.sqrt(K)
    s = np.sort(v).tolist()
    outage = np.empty(p.size)
    for j, q in enumerate(p.tolist()):
        position = min(max(K * q / 100 + 0.5, 1.0), float(K))
        lo = math.floor(position)
        hi = min(lo + 1, K)
        outage[j] = s[lo - 1] + (position - lo) * (s[hi - 1] - s[lo - 1])
    return Summary(v, mean, se, outage)


class Task(NamedTuple):
    """One realisation's work: its position among those run, its channel
    page and seed, and the inputs every realisation shares."""

    position: int
    H: NDArray[np.complex128]
    seed: int
    X: NDArray[np.complex128]
    noise_power: float
    ns: int
    sim_num: int
    measures: Tuple[str, ...]
    workers: int
    rates_options: Dict[str, Any]


def realisation_values(task: Task) -> Tuple[int, Tuple[float, ...]]:
    """The measures of one realisation, each that draws noise seeded with the
    realisation's seed just before its call, so that they see the same
    draws; returned with the task's position, for the caller to put in
    order whatever order a map gives them back in."""
    # Imported here: the package imports this module before it defines them.
    from . import gmi, lower_bound, mutual_information, rates

    asked = [name for name in ("mi", "gmi", "bound")
             if "rates_" + name in task.measures or (name == "gmi" and "rates_ngmi" in task.measures)]
    if asked:
        noise = {} if "quadrature" in task.rates_options else {"draws": task.sim_num}
        r = rates(task.H, task.X, task.noise_power, task.ns, **noise, **task.rates_options, rates=asked,
                  seed=task.seed, workers=task.workers)
    values: List[float] = []
    for m in task.measures:
        if m.startswith("rates_"):
            values.append(float(getattr(r, m[len("rates_"):])))
        elif m == "mi":
            values.append(float(mutual_information(task.H, task.X, task.noise_power, task.ns, task.sim_num,
                                                   seed=task.seed, workers=task.workers)))
        elif m == "gmi":
            values.append(float(gmi(task.H, task.X, task.noise_power, task.ns, task.sim_num, seed=task.seed,
                              workers=task.workers)[0]))
        else:
            values.append(float(lower_bound(task.H, task.X, task.noise_power, task.ns, workers=task.workers)))
    return task.position, tuple(values)


def _rates(values: ArrayLike) -> NDArray[np.float64]:
    v = np.asarray(values)
    if v.dtype.kind not in "iuf":
        raise TypeError(f"values must be real numbers, not {v.dtype}")
    if v.ndim != 1 or v.size == 0:
        raise ValueError(f"values must be a 1-D array of at least one rate, not of shape {v.shape}")
    return v.astype(np.float64)


def _percentiles(percentiles: ArrayLike) -> NDArray[np.float64]:
    p = np.asarray(percentiles)
    if p.dtype.kind not in "iuf":
        raise TypeError(f"percentiles must be real numbers, not {p.dtype}")
    if p.ndim > 1 or p.size == 0:
        raise ValueError(f"percentiles must be a number or a 1-D sequence of at least one, not of shape {p.shape}")
    p = p.astype(np.float64).reshape(-1)
    # A NaN would read the smallest rate, past every comparison below.
    if np.isnan(p).any() or (p < 0).any() or (p > 100).any():
        raise ValueError(f"percentiles must lie between 0 and 100, not NaN: {p.tolist()}")
    return p


def _indices(v: Any, name: str, top: int) -> List[int]:
    """v as a list of at least one integer from 0 to top - 1."""
    if isinstance(v, (str, bytes)) or np.ndim(v) == 0:
        raise TypeError(f"{name} must be a 1-D sequence of integers, not {type(v).__name__}")
    if np.ndim(v) > 1:
        raise ValueError(f"{name} must be 1-D, not of {np.ndim(v)} dimensions")
    ks = [_arguments.integer(k, f"{name}[{j}]") for j, k in enumerate(v)]
    if not ks:
        raise ValueError(f"{name} must hold at least one index")
    bad = [k for k in ks if not 0 <= k < top]
    if bad:
        raise ValueError(f"{name} must lie from 0 to {top - 1}, not {bad[0]}")
    return ks


def _measures(measures: Union[str, Sequence[str]]) -> Tuple[str, ...]:
    names = (measures,) if isinstance(measures, str) else measures
    try:
        names = tuple(names)
    except TypeError:
        raise TypeError(f"measures must be a name or a sequence of names, not {type(measures).__name__}") from None
    for j, m in enumerate(names):
        if not isinstance(m, str):
            raise TypeError(f"measures[{j}] must be a str, not {type(m).__name__}")
    if not names or any(m not in MEASURES for m in names) or len(set(names)) != len(names):
        raise ValueError(f"measures must be distinct names from {', '.join(MEASURES)}, not {list(names)}")
    return names


def _rates_options(v: Any) -> Dict[str, Any]:
    if v is None:
        return {}
    if not isinstance(v, Mapping):
        raise TypeError(f"rates_options must be a mapping of keywords of rates, not {type(v).__name__}")
    for name in v:
        if name not in RATES_OPTIONS:
            raise ValueError(f"rates_options must hold only {', '.join(RATES_OPTIONS)}, not {name!r}: "
                             "sim_num gives the draws, measures the rates")
    return dict(v)


def _noise_power(v: Any) -> float:
    # One value per sweep: each realisation's result is then one rate.
    powers, vector = _arguments.noise_powers(v)
    if vector:
        raise ValueError(f"noise_power must be one number for a sweep, not an array of {len(powers)}")
    return powers[0]


def _pages(channels: Any, realisations: Any) -> Tuple[NDArray[np.complex128], List[int]]:
    """The (M, N, K) channels of the realisations run, and their indices."""
    if callable(channels):
        if realisations is None:
            raise TypeError("realisations must be given (a sequence of indices) when channels is a callable")
        ks = _distinct(_indices(realisations, "realisations", REALISATION_LIMIT))
        H = _channel_array(channels(np.array(ks, dtype=np.int64)), "channels(realisations)")
        if H.shape[2] != len(ks):
            raise ValueError(f"channels(realisations) gave {H.shape[2]} realisations for {len(ks)} indices")
        return H, ks
    H = _channel_array(channels, "channels")
    if H.shape[2] == 0:
        raise ValueError(f"channels holds no realisation: its shape is {H.shape}")
    if realisations is None:
        return H, list(range(H.shape[2]))
    ks = _distinct(_indices(realisations, "realisations", H.shape[2]))
    return H[:, :, ks], ks


def _channel_array(a: Any, name: str) -> NDArray[np.complex128]:
    try:
        H = np.asarray(a)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a numeric (M, N, R) array or a callable") from None
    if H.dtype.kind not in "iufc":
        raise TypeError(f"{name} must be a numeric (M, N, R) array or a callable, not of {H.dtype}")
    if H.ndim != 3:
        raise ValueError(f"{name} must be an (M, N, R) array, R realisations of an M x N channel, not {H.ndim}-D")
    return H.astype(np.complex128)


def _distinct(ks: List[int]) -> List[int]:
    seen = set()
    for k in ks:
        if k in seen:
            raise ValueError(f"realisations must be distinct: {k} appears more than once")
        seen.add(k)
    return ks


def _seed(seed: Any, last: int) -> int:
    s = _arguments.integer(seed, "seed")
    if s < 0:
        raise ValueError(f"seed must lie from 0 to 2**32 - 1, not {s}")
    if s + last > SEED_MAX:
        raise ValueError(f"seed + i must be at most 2**32 - 1 for every realisation i: {s} + {last} passes it")
    return s


def _workers(v: Any) -> int:
    """workers checked as the rate functions check it, and kept as given:
    -1 means all the cores of the machine that runs the call."""
    k = _arguments.integer(v, "workers")
    _arguments.workers(k)
    return k
