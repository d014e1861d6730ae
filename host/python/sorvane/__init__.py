"""sorvane: the mutual information of a linear MIMO channel with a finite
alphabet, with the kernels of the sorvane plug-ins for MATLAB and Octave.

    import numpy as np, sorvane
    H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
    X = sorvane.candidate_vectors(sorvane.qam(16), 2)     # 256 x 2
    mi = sorvane.mutual_information(H, X, 0.1, 2, 2000, seed=1)
    mi, se = sorvane.mutual_information_se(H, X, 0.1, 2, 2000, 20, seed=1)
    bound = sorvane.lower_bound(H, X, 0.1, 2)
    gmi, per_bit = sorvane.gmi(H, X, 0.1, 2, 2000, seed=1)
    curve = sorvane.mutual_information(H, X, 10 ** (-np.arange(0, 21, 5) / 10), 2, 2000,
                                       seed=1, workers=-1)   # one value per noise power

    p = sorvane.candidate_probs(sorvane.maxwell_boltzmann(sorvane.qam(16), 1.0), 2)
    r = sorvane.rates(H, X, 0.1, 2, quadrature=10, probs=p)  # r.mi, r.gmi, r.ngmi, r.bound

    mi, E = sorvane.mmse(H, X, 0.1, 2, 2000, seed=1)         # E: the input's MMSE matrix
    m = sorvane.measured_rates(Y, sent, X, 2)                # m.mi, m.gmi of samples Y (M x n)
    mi, G = sorvane.gradient(H, X, 0.1, 2, 2000, seed=1)     # the rate's gradient in H
    P, history = sorvane.precoder(H, sorvane.candidate_vectors(sorvane.qam(4), 2), 0.1, 2, 500)

Functions: mutual_information, mutual_information_se, lower_bound, gmi,
rates (every rate of a link with priors, from draws or quadrature);
measured_rates (the rates of measured samples under a Gaussian auxiliary
channel); mmse
(the MMSE matrix of the input with the mutual information) and the design
tools gradient, precoder, waterfilling_precoder and mercury_waterfilling;
the alphabets qam, psk and candidate_vectors; the priors maxwell_boltzmann,
maxwell_boltzmann_for_entropy and candidate_probs. Every step of the kernels is one
IEEE-754 double operation in a fixed order: for the same seed a result is,
bit for bit, the plug-ins' result on the same machine after sorvane_seed,
with any number of workers.

The kernels are a C library beside this file (libsorvane.so, sorvane.dll,
libsorvane.dylib), called through ctypes with the GIL released, so calls
from several Python threads run side by side; workers=k shares one call's
draws over k threads of the library. Ctrl-C ends a call within a fraction
of a second with KeyboardInterrupt (on the main thread, with Python's
default SIGINT handler in place).

The noise: the plug-ins draw it from the C library's rand(). This package
draws the same sequence, the one glibc's srand(seed) and rand() compute,
from a generator state of its own for each call, so that calls from
several threads neither share nor disturb each other's draws. seed=k gives
what sorvane_seed(k) followed by the plug-in gives on Linux, and the same
bits on any operating system up to its exp and log. seed=None takes a
fresh seed from the operating system's entropy (so calls differ, as
NumPy's default_rng() does); a numpy.random.Generator gives the seed by one
draw.
"""

from __future__ import annotations

import dataclasses as _dataclasses
import re as _re

try:
    import numpy as _numpy
except ImportError:
    raise ImportError("sorvane needs NumPy 1.19 or newer, which this Python cannot import: "
                      "install NumPy (Debian: apt install python3-numpy; elsewhere: pip install numpy)") from None
_numpy_version = _re.match(r"(\d+)\.(\d+)", _numpy.__version__)
if _numpy_version is None or (int(_numpy_version.group(1)), int(_numpy_version.group(2))) < (1, 19):
    raise ImportError(f"sorvane needs NumPy 1.19 or newer, not NumPy {_numpy.__version__}")

from typing import TYPE_CHECKING, List, Optional, Sequence, Tuple, Union  # noqa: E402

from . import _arguments, _library  # noqa: E402
from .constellations import candidate_vectors, psk, qam  # noqa: E402
from .design import gradient, mercury_waterfilling, mmse, precoder, waterfilling_precoder  # noqa: E402
from .fading import ergodic, rayleigh_channels  # noqa: E402
from .llrs import bitwise_mi_from_llrs  # noqa: E402
from .measured import Measured, measured_rates  # noqa: E402
from .shaping import candidate_probs, maxwell_boltzmann, maxwell_boltzmann_for_entropy  # noqa: E402

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    import numpy as np
    from numpy.typing import ArrayLike, NDArray

    Real = Union[SupportsFloat, SupportsIndex, ArrayLike]
    Result = Union[float, NDArray[np.float64]]
    Seed = Union[None, SupportsIndex, np.random.Generator]

__version__ = _library.version()

__all__ = [
    "mutual_information",
    "mutual_information_se",
    "lower_bound",
    "gmi",
    "rates",
    "Rates",
    "mmse",
    "measured_rates",
    "Measured",
    "gradient",
    "precoder",
    "waterfilling_precoder",
    "mercury_waterfilling",
    "maxwell_boltzmann",
    "maxwell_boltzmann_for_entropy",
    "candidate_probs",
    "qam",
    "psk",
    "candidate_vectors",
    "ergodic",
    "rayleigh_channels",
    "bitwise_mi_from_llrs",
]


def _shaped(values: List[float], vector: bool) -> Result:
    """One result for one noise power, an array for a 1-D array of them."""
    return _numpy.array(values, dtype=_numpy.float64) if vector else values[0]


def mutual_information(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex,
                       *, seed: Seed = None, workers: SupportsIndex = 1) -> Result:
    c = _arguments.call_inputs(H, X, noise_power, ns)
    draws = _arguments.double(_arguments.integer(sim_num, "sim_num"))
    k = _arguments.workers(workers)
    g = _library.generator(_arguments.seed_value(seed))
    values = []
    for p in c.powers:
        c.link.noise_power = p
        values.append(_library.mutual_information(c.link, draws, g, k))
    return _shaped(values, c.vector)


_DIMENSIONS = """
    The dimensions follow the plug-ins' rules: H is M x N, the equivalent
    channel of a block of T channel uses with N = ns*T transmit and
    M = Nr*T receive dimensions, T = N // ns and Nr = M // T; the rows of X
    (K x at least N) are the candidate transmit vectors, bits = floor(log2 K)
    // N per transmit entry. The first M' = Nr*T rows and N' = ns*T columns
    of H and the first L = 2**(N'*bits) rows of X take part.

    H and X are NumPy arrays or anything numpy.asarray takes, complex or
    real (real data are complex with zero imaginary parts), in any memory
    order; integer, float32 and complex64 data are converted to double.
    noise_power is anything float() takes (a NumPy scalar, Decimal,
    Fraction), ns and sim_num anything operator.index() takes."""

_NOISE_POWERS = """
    noise_power: one value, or a 1-D array of them: then the result is an
        array, one call for each value in order, the noise drawn from one
        generator across them, so that result[j] is the j-th of the
        consecutive plug-in calls after one sorvane_seed(seed)."""

_WORKERS = """
    workers: the threads of the call (an int, default 1; -1 for every core
        the process may run on), as scipy.fft takes them. The noise is drawn
        in the serial order and every sum is taken in it, so any count
        gives the bits of workers=1."""

_ERRORS = """
    Raises TypeError for an argument of the wrong type and ValueError for a
    wrong value, naming it (H, X, noise_power, ns, sim_num, labels[i] from
    0); MemoryError when the call's memory cannot be had, RuntimeError when
    the kernels fail, and KeyboardInterrupt on Ctrl-C, which the library
    checks between chunks of draws. The lines the kernels write
    ("Nan occours 2." and "Nan occours 3." when the mean is NaN, as with
    sim_num = 0) are RuntimeWarnings (warnings.warn): filter them, catch
    them or turn them into errors as any warning."""


def _seed_doc(what: str) -> str:
    return f"""
    seed: an integer from 0 to 2**32 - 1 gives the noise that
        sorvane_seed(seed) followed by {what} gives the plug-in; None (the
        default) a fresh seed from the operating system's entropy; a
        numpy.random.Generator one seed drawn from it."""


mutual_information.__doc__ = (
    """Monte Carlo estimate of the mutual information, in bits per channel use.

    mutual_information(H, X, noise_power, ns, sim_num, *, seed=None,
    workers=1) is the plug-in sorvane(H, X, noise_power, ns, sim_num):
    sim_num noise vectors n_t of power noise_power per receive dimension,
    each serving all L candidates, and

        R - (1 / (T ln 2)) * mean over t of
            [ |n_t|^2 + (1/L) sum_i ln sum_j exp(-|S_i - S_j + n_t|^2) ],

    R = ns*bits, S_i = H x_i / sqrt(noise_power). sim_num = 0 gives NaN.
"""
    + _DIMENSIONS + "\n" + _NOISE_POWERS + _seed_doc("sorvane(...)") + _WORKERS + "\n" + _ERRORS
)


def _mean_and_error(estimates: List[float]) -> Tuple[float, float]:
    """The mean and the standard error of the mean as sorvane_se.m takes
    them: each sum in order."""
    b = len(estimates)
    total = 0.0
    for e in estimates:
        total += e
    mi = total / b
    squares = 0.0
    for e in estimates:
        squares += (e - mi) * (e - mi)
    return mi, (squares / (b - 1)) ** 0.5 / b**0.5


def mutual_information_se(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex,
                          batches: SupportsIndex, *, seed: Seed = None,
                          workers: SupportsIndex = 1) -> Tuple[Result, Result]:
    c = _arguments.call_inputs(H, X, noise_power, ns)
    n = _arguments.integer(sim_num, "sim_num")
    b = _arguments.integer(batches, "batches")
    k = _arguments.workers(workers)
    g = _library.generator(_arguments.seed_value(seed))
    # The checks of a call of the library on H, X and ns, then sim_num's,
    # before those of the batches.
    _library.counts(c.link)
    if not 0 <= n < 2**31:
        raise ValueError(_arguments.SIM_NUM_RANGE)
    if b < 2:
        raise ValueError("batches must be an integer of at least 2")
    if n % b != 0:
        raise ValueError("batches must divide sim_num")
    mis, ses = [], []
    for p in c.powers:
        c.link.noise_power = p
        mi, se = _mean_and_error([_library.mutual_information(c.link, n // b, g, k) for _ in range(b)])
        mis.append(mi)
        ses.append(se)
    return _shaped(mis, c.vector), _shaped(ses, c.vector)


mutual_information_se.__doc__ = (
    """The Monte Carlo estimate with its standard error: (mi, se).

    mutual_information_se(H, X, noise_power, ns, sim_num, batches, *,
    seed=None, workers=1) makes `batches` consecutive estimates of
    sim_num // batches draws each, from one generator, and returns their
    mean mi (the estimate of one call with sim_num draws, up to rounding)
    and the standard error of that mean, se (their standard deviation over
    sqrt(batches)), as the toolbox's sorvane_se does. batches must be an
    integer of at least 2 that divides sim_num.

    se shrinks as 1/sqrt(sim_num): four times the draws halve it. se is
    itself an estimate, with a relative spread of about
    1/sqrt(2*(batches - 1)): 10 to 50 batches make it good to 10 to 25
    percent.
"""
    + _DIMENSIONS + "\n" + _NOISE_POWERS + " mi and se are then arrays.\n"
    + _seed_doc("sorvane_se(...)") + _WORKERS + "\n" + _ERRORS
)


def lower_bound(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, *,
                workers: SupportsIndex = 1) -> Result:
    c = _arguments.call_inputs(H, X, noise_power, ns)
    k = _arguments.workers(workers)
    values = []
    for p in c.powers:
        c.link.noise_power = p
        values.append(_library.lower_bound(c.link, k))
    return _shaped(values, c.vector)


lower_bound.__doc__ = (
    """Closed-form lower bound on the mutual information, in bits per channel use.

    lower_bound(H, X, noise_power, ns, *, workers=1) is the plug-in
    sorvane_floor(H, X, noise_power, ns): with d_ij = |S_i - S_j|^2 and
    S_i = H x_i / sqrt(noise_power),

        ns*bits - Nr*(1/ln 2 - 1) - (1 / (L T ln 2)) sum_i ln sum_j exp(-d_ij / 2).

    No random draws; noise_power may be a 1-D array (an array of bounds).
    The bound is one pass over the L^2 pairs, which Ctrl-C does not stop.
"""
    + _DIMENSIONS + "\n" + _WORKERS + "\n" + _ERRORS
)


def gmi(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex, *,
        labels: Optional[ArrayLike] = None, seed: Seed = None,
        workers: SupportsIndex = 1) -> Tuple[Result, NDArray[np.float64]]:
    c = _arguments.call_inputs(H, X, noise_power, ns)
    draws = _arguments.double(_arguments.integer(sim_num, "sim_num"))
    given = _arguments.labels(labels)
    k = _arguments.workers(workers)
    g = _library.generator(_arguments.seed_value(seed))
    m = int(_library.counts(c.link).m)
    rates, per_bits = [], []
    for p in c.powers:
        c.link.noise_power = p
        rate, per_bit = _library.gmi(c.link, draws, g, k, given, m)
        rates.append(rate)
        per_bits.append(per_bit)
    if c.vector:
        return _shaped(rates, True), _numpy.array(per_bits, dtype=_numpy.float64).reshape(len(rates), m)
    return rates[0], per_bits[0]


gmi.__doc__ = (
    """Monte Carlo estimate of the BICM rate, in bits per channel use: (gmi, per_bit).

    gmi(H, X, noise_power, ns, sim_num, *, labels=None, seed=None,
    workers=1) is the plug-in [gmi, per_bit] = sorvane_gmi(H, X,
    noise_power, ns, sim_num, labels): the generalized mutual information
    with bit-metric decoding, the rate of a receiver that decodes bits
    (bit-interleaved coded modulation with a binary labelling and bit-wise
    metrics), at most the mutual information. Candidate i (row i of X, from
    0) carries the m-bit label b(i), m = log2 L; with S_i = H x_i /
    sqrt(noise_power), d_ij = |S_i - S_j + n_t|^2 and, for label bit k and
    draw t,

        s_i = sum_j exp(-d_ij),  s_ik = sum over j with b_k(j) = b_k(i) of exp(-d_ij),
        per_bit[k] = 1 - (mean over t of (1/L) sum_i (ln s_i - ln s_ik)) / ln 2,

    gmi = sum(per_bit) / T. per_bit is a float64 array of the m values,
    per_bit[0] for the most significant bit of the label. sim_num = 0
    gives NaN; one candidate (m = 0) gives 0 and an empty per_bit.

    labels: None (the default) gives candidate i the label i, so that
        candidate_vectors(qam(16, gray=True), 2) is Gray on each antenna;
        otherwise a vector of the L distinct integers from 0 to L - 1,
        labels[i] the label of candidate i (integer or float data).

    Paired with mutual_information: the noise comes from the same generator,
    drawn in the same order, so after the same seed both see the same draws
    and mutual_information(...) - gmi(...)[0] is a paired estimate of the
    labelling's cost, with a far smaller spread than either. With BPSK, or
    Gray QPSK on one antenna, both are equal up to rounding.
"""
    + _DIMENSIONS + "\n" + _NOISE_POWERS + " gmi is then an array and per_bit\n"
    + "        an array of one row of m values for each.\n"
    + _seed_doc("sorvane_gmi(...)") + _WORKERS + "\n" + _ERRORS
)


@_dataclasses.dataclass(frozen=True)
class Rates:
    """What rates returns, in bits per channel use: mi, gmi, per_bit (a
    float64 array of m values), ngmi, bound, entropy (H(p) / T), and with
    batches the standard errors mi_se, gmi_se, ngmi_se. A rate not asked
    for is None, and so is each standard error without batches (or of a
    rate not asked for). For a 1-D array of noise powers every value is an
    array of one entry per noise power, per_bit an array of one row of m
    values for each."""

    mi: Optional[Result]
    gmi: Optional[Result]
    per_bit: Optional[NDArray[np.float64]]
    ngmi: Optional[Result]
    bound: Optional[Result]
    entropy: Result
    mi_se: Optional[Result]
    gmi_se: Optional[Result]
    ngmi_se: Optional[Result]


def rates(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, *, draws: Optional[SupportsIndex] = None,
          quadrature: Optional[SupportsIndex] = None, probs: Optional[ArrayLike] = None,
          labels: Optional[ArrayLike] = None, batches: Optional[SupportsIndex] = None,
          rates: Union[str, Sequence[str]] = ("mi", "gmi", "bound"), seed: Seed = None,
          workers: SupportsIndex = 1) -> Rates:
    c = _arguments.call_inputs(H, X, noise_power, ns)
    noise = _library.Noise(_arguments.optional_count(draws, "draws"),
                           _arguments.optional_count(quadrature, "quadrature"),
                           _arguments.optional_count(batches, "batches"))
    p = _arguments.probs(probs)
    given = _arguments.labels(labels)
    names = _arguments.rate_names(rates)
    k = _arguments.workers(workers)
    s = _arguments.seed_value(seed)
    # The rule's nodes draw nothing: the library gets no generator.
    g = _library.generator(s) if noise.draws is not None else None
    m = int(_library.counts(c.link).m)
    values, per_bits = [], []
    for power in c.powers:
        c.link.noise_power = power
        v, per_bit = _library.rates(c.link, noise, p, given, names, g, k, m)
        values.append(v)
        per_bits.append(per_bit)

    def field(name: str, asked: bool) -> Optional[Result]:
        return _shaped([v[name] for v in values], c.vector) if asked else None

    bit_metric = "gmi" in names
    errors = noise.batches is not None
    per_bit_field: Optional[NDArray[np.float64]] = None
    if bit_metric:
        per_bit_field = _numpy.array(per_bits, dtype=_numpy.float64).reshape(len(values), m) if c.vector \
            else per_bits[0]
    return Rates(mi=field("mi", "mi" in names), gmi=field("gmi", bit_metric), per_bit=per_bit_field,
                 ngmi=field("ngmi", bit_metric), bound=field("bound", "bound" in names),
                 entropy=_shaped([v["entropy"] for v in values], c.vector),
                 mi_se=field("mi_se", errors and "mi" in names), gmi_se=field("gmi_se", errors and bit_metric),
                 ngmi_se=field("ngmi_se", errors and bit_metric))


rates.__doc__ = (
    """Every rate of a link with candidates sent with priors, from one set of noise vectors: a Rates.

    rates(H, X, noise_power, ns, *, draws=None, quadrature=None,
    probs=None, labels=None, batches=None, rates=("mi", "gmi", "bound"),
    seed=None, workers=1) is the plug-in sorvane_rates(H, X, noise_power,
    ns, 'draws', draws, ...) with the same names. Candidate i (row i of X,
    from 0) is sent with probability p_i, H(p) = -sum_i p_i log2 p_i; with
    S_i = H x_i / sqrt(noise_power), d_ij(n) = |S_i - S_j + n|^2, and over
    noise vectors n_t with weights omega_t (1/draws for draws, the rule's
    weights for its nodes):

        mi = -(1/T) sum_t omega_t sum_i p_i [ log2 sum_j p_j exp(-d_ij(n_t)) + |n_t|^2 / ln 2 ],
        per_bit[k] = H(B_k) + sum_t omega_t sum_i p_i
                     log2( sum_{j: b_k(j) = b_k(i)} p_j exp(-d_ij) / sum_j p_j exp(-d_ij) ),
        gmi = (1/T) [ H(p) - sum_k H(B_k) + sum_k per_bit[k] ]   (not clipped at 0),
        ngmi = 1 - (H(p) - T gmi) / m,
        bound = (1/T) [ -sum_i p_i log2 sum_j p_j exp(-d_ij(0) / 2) - M' (1/ln 2 - 1) ],
        entropy = H(p) / T,

    H(B_k) the entropy of label bit k under p, m = log2 L label bits,
    M' = Nr*T. per_bit[k] is the bit-wise mutual information I(B_k; Y) and
    gmi the rate of shaped bit-metric decoding; the bound is sorvane_floor's
    Jensen step with p_j inside the sum and p_i outside, below the mi. With
    p uniform, mi, gmi and bound are mutual_information's, gmi's and
    lower_bound's after the same seed (to rounding). A p_i of 0 takes
    candidate i out of every sum exactly.

    draws: the Monte Carlo draws (an integer, at least 1), drawn from the
        generator of seed in mutual_information's order; or
    quadrature: Q, the Gauss-Hermite product rule with Q points per real
        receive dimension, Q**(2 M') nodes (Q from 1 to 150, at most 2**24
        nodes): deterministic, no generator is touched and seed is
        ignored. It converges slowly at high SNR (BPSK: Q = 60 is good to
        1e-15 at noise power 4, 6e-10 at 1, 8e-7 at 0.25).
        Exactly one of draws and quadrature is given.
    probs: the L priors (a vector of real numbers, finite, not negative,
        summing to 1 within 1e-9); None (the default) for p_i = 1/L.
        candidate_probs gives them for candidate vectors over a shaped
        constellation.
    labels: the candidates' labels, as gmi takes them (default: candidate
        i has label i).
    batches: with draws, B consecutive batches (draws b*draws//B to
        (b+1)*draws//B - 1) whose rates give the standard errors
        sqrt(sum_b (r_b - mean)^2 / (B (B - 1))) of mi, gmi and ngmi: an
        integer from 2 to draws; None for none.
    rates: the rates to compute, a name or a non-empty sequence of
        distinct names of "mi", "gmi" (with per_bit and ngmi) and "bound";
        the others are None in the result. MI and GMI share their sums over
        the same noise.
"""
    + _DIMENSIONS + "\n" + _NOISE_POWERS + " Every field is then an array.\n"
    + _seed_doc("sorvane_rates(...) with draws") + _WORKERS + "\n" + _ERRORS.replace("labels[i]", "probs[i], labels[i]")
)
