"""The MMSE matrix of the input and the design tools built on it: the
gradient of the rate, the precoder that maximises it, the Gaussian
waterfilling precoder and mercury/waterfilling, as the toolbox's
sorvane_gradient.m, sorvane_precoder.m, waterfilling_precoder.m and
mercury_waterfilling.m compute them, step for step.

Every small matrix product is written out over real and imaginary parts
with Python floats, in the toolbox's loop order (k increasing from +0, real
part then imaginary part), never a product of complex matrices (BLAS picks
its own order and fused multiply-adds): so after the same seed the results
are the toolbox's bits. The waterfilling precoder takes LAPACK's SVD and
agrees with the toolbox's to rounding only.
"""

from __future__ import annotations

import math
from typing import TYPE_CHECKING, Any, List, Optional, Tuple, Union

import numpy as np

from . import _arguments, _library

if TYPE_CHECKING:
    from typing import SupportsFloat, SupportsIndex

    from numpy.typing import ArrayLike, NDArray

    Real = Union[SupportsFloat, SupportsIndex, ArrayLike]
    Seed = Union[None, SupportsIndex, np.random.Generator]
    # A complex matrix as its real and imaginary parts, row after row.
    Parts = Tuple[List[List[float]], List[List[float]]]

__all__ = ["mmse", "gradient", "precoder", "waterfilling_precoder", "mercury_waterfilling"]


def _mmse_values(call: _arguments.CallInputs, sim_num: Any, seed: Any,
                 workers: Any) -> Tuple[List[float], List[NDArray[np.complex128]]]:
    """mi and E for each of the call's noise powers, the noise drawn from one
    generator across them."""
    draws = _arguments.double(_arguments.integer(sim_num, "sim_num"))
    k = _arguments.workers(workers)
    g = _library.generator(_arguments.seed_value(seed))
    Np = int(_library.counts(call.link).Np)
    mis, Es = [], []
    for p in call.powers:
        call.link.noise_power = p
        mi, E = _library.mmse(call.link, draws, g, k, Np)
        mis.append(mi)
        Es.append(E)
    return mis, Es


def mmse(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex, *,
         seed: Seed = None, workers: SupportsIndex = 1) -> Tuple[Union[float, NDArray[np.float64]],
                                                                 NDArray[np.complex128]]:
    """The mutual information and the MMSE matrix of the input: (mi, E).

    mmse(H, X, noise_power, ns, sim_num, *, seed=None, workers=1) is the
    plug-in [mi, E] = sorvane_mmse(H, X, noise_power, ns, sim_num). mi is
    mutual_information's estimate, bit for bit after the same seed (the
    same noise in the same order, the same row sums). With S_i = H x_i /
    sqrt(noise_power), x_i the first N' entries of row i of X and n_t the
    draws of mutual_information,

        w_ijt = exp(-|S_i - S_j + n_t|^2),
        m_it  = sum_j w_ijt (x_i - x_j) / sum_j w_ijt,
        E     = (1 / (L sim_num)) sum_t sum_i m_it m_it^H,

    m_it the error of the posterior mean of candidate i under draw t: E
    estimates E[(x - E[x|y])(x - E[x|y])^H] in the units of X, an N' x N'
    complex128 array, Hermitian with a real diagonal. Every sum runs in
    increasing index from +0 (j within a row, i within a draw, then t);
    a row whose sum is below the smallest normal double takes its moments
    in the shifted frame of its logarithm. sim_num = 0 gives NaN in mi and E.

    For y = Ht x + n, n ~ CN(0, I), the gradient of the mutual information
    in nats with respect to conj(Ht) is Ht E (Palomar and Verdu): gradient
    gives it in the units of the rate.

    The dimensions, the types and the refusals are mutual_information's;
    noise_power may be a 1-D array: then mi is an array and E an array of
    one N' x N' matrix for each noise power, the noise drawn from one
    generator across them. seed and workers as mutual_information takes
    them: any count of workers gives the bits of one. The GIL is released
    for the length of each call of the library.
    """
    call = _arguments.call_inputs(H, X, noise_power, ns)
    mis, Es = _mmse_values(call, sim_num, seed, workers)
    if call.vector:
        return np.array(mis, dtype=np.float64), np.array(Es, dtype=np.complex128)
    return mis[0], Es[0]


def _one_noise_power(v: Any) -> float:
    powers, vector = _arguments.noise_powers(v)
    if vector:
        raise ValueError("noise_power must be one number, not a 1-D array")
    return powers[0]


def _parts(a: NDArray[np.complex128]) -> Parts:
    return a.real.tolist(), a.imag.tolist()


def _complex(re: List[List[float]], im: List[List[float]]) -> NDArray[np.complex128]:
    out: NDArray[np.complex128] = np.empty((len(re), len(re[0])), dtype=np.complex128)
    out.real = np.array(re, dtype=np.float64)
    out.imag = np.array(im, dtype=np.float64)
    return out


def _product(A: Parts, B: Parts, rows: int, inner: int, cols: int, adjoint: bool) -> Parts:
    """A B (adjoint False) or A^H B (True) over `inner` terms, k increasing
    from +0: re = re + (Ar Br - Ai Bi), im = im + (Ar Bi + Ai Br), for A^H
    re = re + (Ar Br + Ai Bi), im = im + (Ar Bi - Ai Br), A read at (k, a)."""
    Ar, Ai = A
    Br, Bi = B
    Cr = [[0.0] * cols for _ in range(rows)]
    Ci = [[0.0] * cols for _ in range(rows)]
    for a in range(rows):
        for b in range(cols):
            re, im = 0.0, 0.0
            for k in range(inner):
                if adjoint:
                    re = re + (Ar[k][a] * Br[k][b] + Ai[k][a] * Bi[k][b])
                    im = im + (Ar[k][a] * Bi[k][b] - Ai[k][a] * Br[k][b])
                else:
                    re = re + (Ar[a][k] * Br[k][b] - Ai[a][k] * Bi[k][b])
                    im = im + (Ar[a][k] * Bi[k][b] + Ai[a][k] * Br[k][b])
            Cr[a][b], Ci[a][b] = re, im
    return Cr, Ci


def _gradient(H: NDArray[np.complex128], X: NDArray[np.complex128], noise_power: float, link: _library.Link,
              sim_num: Any, seed: Any, workers: Any) -> Tuple[float, NDArray[np.complex128]]:
    """mi and G of a checked H with the link of H and X."""
    draws = _arguments.double(_arguments.integer(sim_num, "sim_num"))
    k = _arguments.workers(workers)
    g = _library.generator(_arguments.seed_value(seed))
    link.noise_power = noise_power
    c = _library.counts(link)
    mi, E = _library.mmse(link, draws, g, k, int(c.Np))
    Mp, Np, T = int(c.Mp), int(c.Np), int(c.T)
    scale = 2.0 / ((T * math.log(2.0)) * noise_power)
    Gr, Gi = _product(_parts(H[:Mp, :Np]), _parts(E), Mp, Np, Np, False)
    G = np.zeros(H.shape, dtype=np.complex128)
    for a in range(Mp):
        for b in range(Np):
            G[a, b] = complex(scale * Gr[a][b], scale * Gi[a][b])
    return mi, G


def gradient(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex, *,
             seed: Seed = None, workers: SupportsIndex = 1) -> Tuple[float, NDArray[np.complex128]]:
    """The rate and its gradient with respect to the channel: (mi, G).

    gradient(H, X, noise_power, ns, sim_num, *, seed=None, workers=1) is
    the toolbox's [mi, G] = sorvane_gradient(H, X, noise_power, ns,
    sim_num): mi is mutual_information's estimate (bits per channel use)
    and G, a complex128 array of the shape of H, is such that the
    directional derivative of the rate along D is

        real(sum(conj(G) * D)),

    zero outside the rows and columns the kernels use (H[:M', :N']). With
    [mi, E] = mmse(...) after the same seed,

        G = c * (H' E),   c = 2 / ((T ln 2) * noise_power),   H' = H[:M', :N'].

    The constant: for y = Ht x + n, n ~ CN(0, I), the mutual information in
    nats has the differential dI = 2 Re sum(conj(Ht E) * dHt) (Palomar and
    Verdu: its gradient with respect to conj(Ht) is Ht E); the kernels take
    Ht = H / sqrt(noise_power), so dHt = dH / sqrt(noise_power), and report
    I / (T ln 2). (A Gaussian-input scalar checks it: I = ln(1 + |h|^2),
    E = 1 / (1 + |h|^2), dI/dh = 2 h E.) H' E is written out, k increasing
    from +0, real and imaginary parts apart, as the toolbox's loops take it.

    noise_power is one number. The rest as mmse takes it; G is exact for
    the seeded estimate only as far as E is: central differences of seeded
    mutual_information calls (the same seed on both sides) agree with it
    within their standard error.
    """
    Hc = _arguments.matrix(H, "H")
    Xc = _arguments.matrix(X, "X")
    s2 = _one_noise_power(noise_power)
    link = _library.link(Hc, Xc, _arguments.double(_arguments.integer(ns, "ns")))
    return _gradient(Hc, Xc, s2, link, sim_num, seed, workers)


def _inner(A: Parts, B: Parts) -> float:
    """sum of Ar Br + Ai Bi in column-major order from +0."""
    Ar, Ai = A
    Br, Bi = B
    s = 0.0
    for b in range(len(Ar[0])):
        for a in range(len(Ar)):
            s = s + (Ar[a][b] * Br[a][b] + Ai[a][b] * Bi[a][b])
    return s


def _norm2(A: Parts) -> float:
    """sum of Ar^2 + Ai^2 in column-major order from +0."""
    return _inner(A, A)


def _scaled(A: Parts, r: float) -> Parts:
    return [[x * r for x in row] for row in A[0]], [[x * r for x in row] for row in A[1]]


def _combined(A: Parts, k: float, B: Parts) -> Parts:
    """A + k B part by part (k B rounded first)."""
    return ([[x + k * y for x, y in zip(ra, rb)] for ra, rb in zip(A[0], B[0])],
            [[x + k * y for x, y in zip(ra, rb)] for ra, rb in zip(A[1], B[1])])


def _tangent(GP: Parts, P: Parts) -> Parts:
    """GP less its component along P: GP - k P, k = inner(GP, P) / norm2(P)."""
    k = _inner(GP, P) / _norm2(P)
    return ([[g - k * p for g, p in zip(rg, rp)] for rg, rp in zip(GP[0], P[0])],
            [[g - k * p for g, p in zip(rg, rp)] for rg, rp in zip(GP[1], P[1])])


class _Objective:
    """The seeded rate of H' P and its gradient with respect to P, Hu^H
    times the gradient at H' P: one deterministic function of P."""

    def __init__(self, Hu: NDArray[np.complex128], X: NDArray[np.complex128], s2: float, ns: float, sim_num: int,
                 seed: int, workers: int) -> None:
        self.Hu, self.X, self.s2, self.ns = _parts(Hu), X, s2, ns
        self.Mp, self.Np = Hu.shape
        self.sim_num, self.seed, self.workers = sim_num, seed, workers

    def __call__(self, P: Parts) -> Tuple[float, Parts]:
        Hp = _complex(*_product(self.Hu, P, self.Mp, self.Np, self.Np, False))
        link = _library.link(Hp, self.X, self.ns)
        rate, Gh = _gradient(Hp, self.X, self.s2, link, self.sim_num, self.seed, self.workers)
        if not math.isfinite(rate):
            raise ValueError(f"precoder: the rate of a precoder is {rate!r}, not a finite number")
        return rate, _product(self.Hu, _parts(Gh), self.Np, self.Mp, self.Np, True)


def _finite_real(v: Any, name: str) -> float:
    x = _arguments.real(v, name)
    if not math.isfinite(x):
        raise ValueError(f"{name} must be finite, not {x!r}")
    return x


def _start(v: Any, Np: int) -> NDArray[np.complex128]:
    if v is None:
        return np.eye(Np, dtype=np.complex128)
    P = _arguments.matrix(v, "start")
    if P.shape != (Np, Np):
        raise ValueError(f"start must be an N' x N' = {Np} x {Np} matrix, not {P.shape[0]} x {P.shape[1]}")
    if not np.isfinite(P).all():
        raise ValueError("start must be finite")
    if not P.any():
        raise ValueError("start must not be zero")
    return P


def precoder(H: ArrayLike, X: ArrayLike, noise_power: Real, ns: SupportsIndex, sim_num: SupportsIndex, *,
             power: Optional[SupportsFloat] = None, start: Optional[ArrayLike] = None,
             iterations: SupportsIndex = 50, tolerance: SupportsFloat = 1e-6, seed: Seed = 1,
             workers: SupportsIndex = 1) -> Tuple[NDArray[np.complex128], NDArray[np.float64]]:
    """The linear precoder that maximises the rate of the channel H P: (P, history).

    precoder(H, X, noise_power, ns, sim_num, *, power=None, start=None,
    iterations=50, tolerance=1e-6, seed=1, workers=1) is the toolbox's
    [P, history] = sorvane_precoder(H, X, noise_power, ns, sim_num, ...).
    P is an N' x N' complex128 array with trace(P P^H) = power, and the
    rate R(P) = mutual_information(H' P, X, noise_power, ns, sim_num)
    (bits per channel use, H' = H[:M', :N'], T and Nr those of H) is
    maximised by projected gradient ascent on the sphere of that power:

        P = project(start); history = [R(P)]; mu = 1
        each iteration: Gt = the gradient of R at P less its component
          along P (real inner product); stop if Gt = 0; up to 30 steps
          Pn = project(P + mu Gt), mu halved after each step that fails
          R(Pn) >= R(P) + 1e-4 mu |Gt|^2 (Armijo); none accepted: stop;
          accepted: P = Pn, history gains R(Pn), mu doubled; stop when
          the gain is at most tolerance.

    project(A) scales A to trace(A A^H) = power. The gradient is H'^H
    times gradient(H' P, ...)'s G. Every evaluation of R seeds the noise
    with the same seed: the objective is one deterministic function of P,
    and every comparison is paired. history (a float64 array: the rate of
    the start and of each accepted step) never decreases.

    power: trace(P P^H), a finite number > 0 (default N').
    start: the first precoder, N' x N', finite and not zero (default the
        identity); it is projected first.
    iterations: the most steps, an integer >= 0 (default 50).
    tolerance: the gain, in bits per channel use, at or below which the
        run stops (a number >= 0, default 1e-6).
    seed: the seed of every evaluation (default 1), as mutual_information
        takes it; None draws one for the whole run.
    workers: the threads of each call (any count gives the bits of one).

    A non-finite rate (NaN in H, X or the noise power) ends the run with
    a ValueError.
    """
    Hc = _arguments.matrix(H, "H")
    Xc = _arguments.matrix(X, "X")
    s2 = _one_noise_power(noise_power)
    ns_value = _arguments.double(_arguments.integer(ns, "ns"))
    c = _library.counts(_library.link(Hc, Xc, ns_value))
    Mp, Np = int(c.Mp), int(c.Np)
    draws = _arguments.integer(sim_num, "sim_num")
    if not 0 <= draws < 2**31:
        raise ValueError(_arguments.SIM_NUM_RANGE)
    total = float(Np) if power is None else _finite_real(power, "power")
    if not total > 0:
        raise ValueError(f"power must be greater than 0, not {total!r}")
    P0 = _start(start, Np)
    steps = _arguments.integer(iterations, "iterations")
    if steps < 0:
        raise ValueError(f"iterations must be an integer >= 0, not {steps}")
    tol = _arguments.real(tolerance, "tolerance")
    if not tol >= 0:
        raise ValueError(f"tolerance must be a number >= 0, not {tol!r}")
    evaluate = _Objective(Hc[:Mp, :Np], Xc, s2, ns_value, draws, _arguments.seed_value(seed),
                          _arguments.workers(workers))
    P, history = _ascent(evaluate, _parts(P0), total, steps, tol)
    return _complex(*P), np.array(history, dtype=np.float64)


def _ascent(evaluate: _Objective, start: Parts, power: float, iterations: int,
            tolerance: float) -> Tuple[Parts, List[float]]:
    def project(A: Parts) -> Parts:
        return _scaled(A, math.sqrt(power / _norm2(A)))

    P = project(start)
    r, GP = evaluate(P)
    history = [r]
    mu = 1.0
    for _ in range(iterations):
        Gt = _tangent(GP, P)
        g2 = _norm2(Gt)
        if g2 == 0:
            break
        accepted = False
        for _ in range(30):
            Pn = project(_combined(P, mu, Gt))
            rn, GPn = evaluate(Pn)
            if rn >= r + (1e-4 * mu) * g2:
                accepted = True
                break
            mu = mu / 2
        if not accepted:
            break
        gain = rn - r
        P, r, GP = Pn, rn, GPn
        history.append(r)
        mu = 2 * mu
        if gain <= tolerance:
            break
    return P, history


def waterfilling_precoder(H: ArrayLike, noise_power: SupportsFloat, power: SupportsFloat) -> NDArray[np.complex128]:
    """The precoder of Gaussian inputs that maximises the capacity of H P
    under trace(P P^H) = power: an N x N complex128 array.

    waterfilling_precoder(H, noise_power, power) is the toolbox's
    waterfilling_precoder(H, noise_power, power). The whole M x N H is the
    channel (there is no ns): with H = U S V^H (LAPACK's SVD), lambda_k =
    s_k^2 / noise_power for the N singular values (0 beyond min(M, N)),

        p_k = max(0, mu - 1 / lambda_k),   sum_k p_k = power,
        P = V diag(sqrt(p)),

    mu the level of the largest count n of channels (lambda in decreasing
    order) with mu = (power + sum_{k<n} 1/lambda_k) / n above 1/lambda_{n-1}.
    It maximises sum_k log2(1 + lambda_k p_k); channels without power get
    zero columns. V is LAPACK's, as the toolbox's is: the result agrees with
    the toolbox's to rounding, not bit for bit, and each column only up to
    the unit phase that an SVD leaves free (other LAPACK routines may turn
    it), which the rate of a finite alphabet through H P can depend on.

    noise_power and power: finite numbers > 0. H finite and not zero.
    """
    Hc = _arguments.matrix(H, "H")
    s2 = _finite_real(noise_power, "noise_power")
    total = _finite_real(power, "power")
    if not s2 > 0:
        raise ValueError(f"noise_power must be greater than 0, not {s2!r}")
    if not total > 0:
        raise ValueError(f"power must be greater than 0, not {total!r}")
    if Hc.size == 0:
        raise ValueError("H must not be empty")
    if not np.isfinite(Hc).all():
        raise ValueError("H must be finite")
    N = Hc.shape[1]
    _, s, Vh = np.linalg.svd(Hc)
    V = Vh.conj().T
    lam = [float(x) * float(x) / s2 for x in s.tolist()] + [0.0] * (N - s.size)
    if not lam[0] > 0:
        raise ValueError("H is zero: no channel carries power")
    p = _water_levels(lam, total)
    P = np.zeros((N, N), dtype=np.complex128)
    for k in range(N):
        P[:, k] = V[:, k] * math.sqrt(p[k])
    return P


def _water_levels(lam: List[float], power: float) -> List[float]:
    """The waterfilling powers of gains lam (decreasing): the largest n whose
    level mu = (power + sum_{k<n} 1/lam_k) / n lies above 1/lam_{n-1}."""
    active = sum(1 for x in lam if x > 0)
    p = [0.0] * len(lam)
    for n in range(active, 0, -1):
        inverse = 0.0
        for k in range(n):
            inverse = inverse + 1.0 / lam[k]
        mu = (power + inverse) / n
        if mu > 1.0 / lam[n - 1]:
            for k in range(n):
                p[k] = mu - 1.0 / lam[k]
            return p
    return p


class _Bank:
    """The parallel channels y_k = sqrt(g_k p) x_k + n_k of one
    constellation and their seeded MMSE and rate."""

    def __init__(self, c: NDArray[np.complex128], sim_num: int, seed: int, workers: int) -> None:
        self.X = np.ascontiguousarray(c.reshape(-1, 1))
        self.sim_num, self.seed, self.workers = float(sim_num), seed, workers
        self.H = np.zeros((1, 1), dtype=np.complex128)
        self.link = _library.link(self.H, self.X, 1.0)
        self.link.noise_power = 1.0

    def mmse(self, g: float, p: float) -> float:
        """real(E) of the channel of gain g at power p, after the seed."""
        self.H[0, 0] = math.sqrt(g * p)
        _, E = _library.mmse(self.link, self.sim_num, _library.generator(self.seed), self.workers, 1)
        return float(E[0, 0].real)

    def rate(self, g: float, p: float) -> float:
        self.H[0, 0] = math.sqrt(g * p)
        return _library.mutual_information(self.link, self.sim_num, _library.generator(self.seed), self.workers)


def _variance(c: NDArray[np.complex128]) -> float:
    """mean(|c - mean(c)|^2), every sum in increasing index from +0."""
    n = c.size
    sr, si = 0.0, 0.0
    for z in c.tolist():
        sr, si = sr + z.real, si + z.imag
    mr, mi = sr / n, si / n
    v = 0.0
    for z in c.tolist():
        dr, di = z.real - mr, z.imag - mi
        v = v + (dr * dr + di * di)
    return v / n


# The most doublings of a channel's upper power and halvings of the level.
_DOUBLINGS = 1100
_LEVEL_HALVINGS = 200


def _power_at_level(bank: _Bank, g: float, eta: float, total: float, tolerance: float) -> float:
    """p with g mmse(p) = eta by bisection on [0, p_hi], p_hi = total doubled
    until g mmse(p_hi) < eta, to a width of tolerance/10 relative to hi;
    the midpoint of the last interval."""
    hi = total
    doublings = 0
    while not g * bank.mmse(g, hi) < eta:
        hi = 2 * hi
        doublings += 1
        if doublings > _DOUBLINGS or not math.isfinite(hi):
            raise RuntimeError(f"mercury_waterfilling: no power gives g*mmse below the level {eta!r}")
    lo = 0.0
    while hi - lo > (tolerance / 10) * hi:
        mid = (lo + hi) / 2
        if g * bank.mmse(g, mid) > eta:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def _allocation(bank: _Bank, gains: List[float], v: float, total: float,
                tolerance: float) -> Tuple[List[float], List[bool]]:
    lo, hi = 0.0, max(gains) * v
    p, active = [0.0] * len(gains), [False] * len(gains)
    for _ in range(_LEVEL_HALVINGS):
        eta = (lo + hi) / 2
        active = [g * v > eta for g in gains]
        p = [_power_at_level(bank, g, eta, total, tolerance) if a else 0.0 for g, a in zip(gains, active)]
        s = 0.0
        for x in p:
            s = s + x
        if abs(s - total) <= tolerance * total or not lo < eta < hi:
            break
        if s > total:
            lo = eta
        else:
            hi = eta
    return p, active


def mercury_waterfilling(gains: ArrayLike, constellation: ArrayLike, total_power: SupportsFloat, *,
                         sim_num: SupportsIndex = 2000, seed: Seed = 1, tolerance: SupportsFloat = 1e-6,
                         workers: SupportsIndex = 1) -> Tuple[NDArray[np.float64], float]:
    """The power allocation of a finite alphabet over parallel channels that
    maximises their rate (Lozano, Tulino and Verdu): (p, rate).

    mercury_waterfilling(gains, constellation, total_power, *,
    sim_num=2000, seed=1, tolerance=1e-6, workers=1) is the toolbox's
    [p, rate] = mercury_waterfilling(gains, constellation, total_power,
    ...), for the channels y_k = sqrt(g_k p_k) x_k + n_k, unit noise, x_k
    from the constellation as given (its own energy). With mmse(q) the
    seeded MMSE of the constellation at SNR q (mmse on the 1 x 1 channel
    sqrt(q) after the seed) and v = mean(|c - mean(c)|^2) its value at 0:

        channel k is active at the level eta iff g_k v > eta, and then
        g_k mmse(g_k p_k) = eta; inactive channels get p_k = 0,

    eta found by bisection in (0, max_k g_k v) until |sum_k p_k - total|
    <= tolerance * total, each p_k by bisection on [0, p_hi] (p_hi the
    total power doubled until g_k mmse(g_k p_hi) < eta) to a relative
    width of tolerance / 10; then p is scaled to sum to total_power. So
    the conditions hold within the tolerance: on the active channels
    g_k mmse(g_k p_k) equal to eta up to the change that a relative change
    of p_k of about tolerance makes, on the others g_k v <= eta.

    p: a float64 vector of the powers, summing to total_power (to rounding);
    rate: the mutual information of the bank in bits per use, the sum over
    the active channels of mutual_information(sqrt(g_k p_k), c, 1, 1,
    sim_num), each after the seed (0 for the inactive ones).

    gains: a vector of finite numbers > 0. constellation: a vector of 2^m
    points (m >= 1), finite. total_power: a finite number > 0. sim_num:
    the draws of each evaluation (an integer >= 1); seed: the seed of every
    evaluation, so the MMSE is one deterministic function of the power
    (None draws one for the whole call); tolerance: a number in (0, 1).
    """
    g = _arguments.numbers_array(gains, "gains")
    if g.dtype.kind == "c":
        raise TypeError("gains must be real, not complex")
    g = g.astype(np.float64).ravel()
    if g.size == 0 or not np.isfinite(g).all() or not (g > 0).all():
        raise ValueError("gains must be a non-empty vector of finite numbers greater than 0")
    c = _arguments.numbers_array(constellation, "constellation").astype(np.complex128).ravel()
    n = c.size
    if n < 2 or n & (n - 1) != 0:
        raise ValueError(f"constellation must have 2^m points, m >= 1, not {n}")
    if not np.isfinite(c).all():
        raise ValueError("constellation must be finite")
    total = _finite_real(total_power, "total_power")
    if not total > 0:
        raise ValueError(f"total_power must be greater than 0, not {total!r}")
    draws = _arguments.integer(sim_num, "sim_num")
    if not 1 <= draws < 2**31:
        raise ValueError("sim_num must be an integer from 1 to 2^31 - 1")
    tol = _arguments.real(tolerance, "tolerance")
    if not 0 < tol < 1:
        raise ValueError(f"tolerance must lie in (0, 1), not {tol!r}")
    bank = _Bank(c, draws, _arguments.seed_value(seed), _arguments.workers(workers))
    gain_list = g.tolist()
    p, active = _allocation(bank, gain_list, _variance(c), total, tol)
    s = 0.0
    for x in p:
        s = s + x
    scale = total / s
    p = [x * scale for x in p]
    rate = 0.0
    for gk, pk, a in zip(gain_list, p, active):
        if a:
            rate = rate + bank.rate(gk, pk)
    return np.array(p, dtype=np.float64), rate
