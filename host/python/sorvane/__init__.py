"""sorvane: the mutual information of a linear MIMO channel with a finite
alphabet, with the kernels of the sorvane plug-ins for MATLAB and Octave.

    import numpy as np, sorvane
    H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
    X = sorvane.candidate_vectors(sorvane.qam(16), 2)     # 256 x 2
    mi = sorvane.mutual_information(H, X, 0.1, 2, 2000, seed=1)
    mi, se = sorvane.mutual_information_se(H, X, 0.1, 2, 2000, 20, seed=1)
    bound = sorvane.lower_bound(H, X, 0.1, 2)
    gmi, per_bit = sorvane.gmi(H, X, 0.1, 2, 2000, seed=1)

Functions: mutual_information, mutual_information_se, lower_bound, gmi; the
alphabets qam, psk and candidate_vectors. Every step of the kernels is one
IEEE-754 double operation in a fixed order: for the same seed a result is,
bit for bit, the plug-ins' result on the same machine after sorvane_seed.

The noise: the plug-ins draw it from the C library's rand(). This module
draws the same sequence, the one glibc's srand(seed) and rand() compute,
from a generator state of its own for each call, so that calls from several
threads neither share nor disturb each other's draws, and the kernels run
with the GIL released (a thread pool runs calls side by side). seed=k gives
what sorvane_seed(k) followed by the plug-in gives on Linux, and the same
bits on any operating system up to its exp and log. seed=None takes a
fresh seed from the operating system's entropy (so calls differ, as NumPy's
default_rng() does); a numpy.random.Generator gives the seed by one draw.
"""

from . import _arguments
from . import _kernels
from .constellations import candidate_vectors, psk, qam
from .fading import ergodic, rayleigh_channels

__version__ = _kernels.__version__

__all__ = [
    "mutual_information",
    "mutual_information_se",
    "lower_bound",
    "gmi",
    "qam",
    "psk",
    "candidate_vectors",
    "ergodic",
    "rayleigh_channels",
]

_MC_REAL = _kernels.monte_carlo_real_message
_BOUND_REAL = _kernels.bound_real_message

_DIMENSIONS = """
    The dimensions follow the plug-ins' rules: H is M x N, the equivalent
    channel of a block of T channel uses with N = ns*T transmit and
    M = Nr*T receive dimensions, T = N // ns and Nr = M // T; the rows of X
    (K x at least N) are the candidate transmit vectors, bits = floor(log2 K)
    // N per transmit entry. The first M' = Nr*T rows and N' = ns*T columns
    of H and the first L = 2**(N'*bits) rows of X take part.

    H and X are NumPy arrays or anything numpy.asarray takes, complex or
    real (real data are complex with zero imaginary parts), in any memory
    order; integer, float32 and complex64 data are converted to double."""

_ERRORS = """
    Raises TypeError for an input of the wrong kind and ValueError for one
    out of range, with the plug-ins' messages (which name H chnl_eq, X
    sym_mod_mat and ns Ns)."""


def _seed_doc(what):
    return f"""
    seed: an integer from 0 to 2**32 - 1 gives the noise that
        sorvane_seed(seed) followed by {what} gives the plug-in; None (the
        default) a fresh seed from the operating system's entropy; a
        numpy.random.Generator one seed drawn from it."""


def _checked(H, X, noise_power, ns, real_message):
    H = _arguments.matrix(H, "chnl_eq")
    X = _arguments.matrix(X, "sym_mod_mat")
    noise_power = _arguments.real_scalar(noise_power, "noise_power", real_message)
    ns = _arguments.count(ns, "Ns", real_message)
    # A count beyond 32 bits reaches the extension as one it refuses with
    # the same message, in the plug-ins' order of checks.
    return H, X, noise_power, ns if -2**31 < ns < 2**31 else 0


def _checked_sim_num(sim_num):
    sim_num = _arguments.count(sim_num, "sim_num", _MC_REAL)
    return sim_num if -2**31 < sim_num < 2**31 else -1


def mutual_information(H, X, noise_power, ns, sim_num, *, seed=None):
    H, X, noise_power, ns = _checked(H, X, noise_power, ns, _MC_REAL)
    sim_num = _checked_sim_num(sim_num)
    seed = _arguments.seed_value(seed)
    return _kernels.mutual_information(H, X, noise_power, ns, sim_num, seed, 1)[0]


mutual_information.__doc__ = (
    """Monte Carlo estimate of the mutual information, in bits per channel use.

    mutual_information(H, X, noise_power, ns, sim_num, *, seed=None) is the
    plug-in sorvane(H, X, noise_power, ns, sim_num): sim_num noise vectors
    n_t of power noise_power per receive dimension, each serving all L
    candidates, and

        R - (1 / (T ln 2)) * mean over t of
            [ |n_t|^2 + (1/L) sum_i ln sum_j exp(-|S_i - S_j + n_t|^2) ],

    R = ns*bits, S_i = H x_i / sqrt(noise_power). sim_num = 0 gives NaN.
"""
    + _DIMENSIONS
    + "\n"
    + _seed_doc("sorvane(...)")
    + "\n"
    + _ERRORS
)


def mutual_information_se(H, X, noise_power, ns, sim_num, batches, *, seed=None):
    H, X, noise_power, ns = _checked(H, X, noise_power, ns, _MC_REAL)
    sim_num = _checked_sim_num(sim_num)
    if isinstance(batches, (bool, float)) or not hasattr(batches, "__index__") or batches < 2:
        raise ValueError("batches must be an integer of at least 2")
    batches = int(batches)
    if sim_num % batches != 0:
        raise ValueError("batches must divide sim_num")
    seed = _arguments.seed_value(seed)
    estimates = _kernels.mutual_information(H, X, noise_power, ns, sim_num // batches, seed, batches)
    # The mean and the standard error of the mean as sorvane_se.m takes
    # them: each sum in order.
    total = 0.0
    for e in estimates:
        total += e
    mi = total / batches
    squares = 0.0
    for e in estimates:
        squares += (e - mi) * (e - mi)
    se = (squares / (batches - 1)) ** 0.5 / batches**0.5
    return mi, se


mutual_information_se.__doc__ = (
    """The Monte Carlo estimate with its standard error: (mi, se).

    mutual_information_se(H, X, noise_power, ns, sim_num, batches, *,
    seed=None) makes `batches` consecutive estimates of sim_num // batches
    draws each, from one generator, and returns their mean mi (the estimate
    of one call with sim_num draws, up to rounding) and the standard error
    of that mean, se (their standard deviation over sqrt(batches)), as the
    toolbox's sorvane_se does. batches must be an integer of at least 2 that
    divides sim_num.

    se shrinks as 1/sqrt(sim_num): four times the draws halve it. se is
    itself an estimate, with a relative spread of about
    1/sqrt(2*(batches - 1)): 10 to 50 batches make it good to 10 to 25
    percent.
"""
    + _DIMENSIONS
    + "\n"
    + _seed_doc("sorvane_se(...)")
    + "\n"
    + _ERRORS
)


def lower_bound(H, X, noise_power, ns):
    H, X, noise_power, ns = _checked(H, X, noise_power, ns, _BOUND_REAL)
    return _kernels.lower_bound(H, X, noise_power, ns)


lower_bound.__doc__ = (
    """Closed-form lower bound on the mutual information, in bits per channel use.

    lower_bound(H, X, noise_power, ns) is the plug-in
    sorvane_floor(H, X, noise_power, ns): with d_ij = |S_i - S_j|^2 and
    S_i = H x_i / sqrt(noise_power),

        ns*bits - Nr*(1/ln 2 - 1) - (1 / (L T ln 2)) sum_i ln sum_j exp(-d_ij / 2).

    No random draws.
"""
    + _DIMENSIONS
    + "\n"
    + _ERRORS
)


def gmi(H, X, noise_power, ns, sim_num, *, labels=None, seed=None):
    H, X, noise_power, ns = _checked(H, X, noise_power, ns, _MC_REAL)
    sim_num = _checked_sim_num(sim_num)
    labels = _arguments.labels(labels)
    seed = _arguments.seed_value(seed)
    return _kernels.gmi(H, X, noise_power, ns, sim_num, seed, labels)


gmi.__doc__ = (
    """Monte Carlo estimate of the BICM rate, in bits per channel use: (gmi, per_bit).

    gmi(H, X, noise_power, ns, sim_num, *, labels=None, seed=None) is the
    plug-in [gmi, per_bit] = sorvane_gmi(H, X, noise_power, ns, sim_num,
    labels): the generalized mutual information with bit-metric decoding,
    the rate of a receiver that decodes bits (bit-interleaved coded
    modulation with a binary labelling and bit-wise metrics), at most the
    mutual information. Candidate i (row i of X, from 0) carries the m-bit
    label b(i), m = log2 L; with S_i = H x_i / sqrt(noise_power),
    d_ij = |S_i - S_j + n_t|^2 and, for label bit k and draw t,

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
    + _DIMENSIONS
    + "\n"
    + _seed_doc("sorvane_gmi(...)")
    + "\n"
    + _ERRORS
    + """ The labels are refused
    with the plug-in's messages (labels(i) counts from 1, as there)."""
)
