"""sorvane.rates: the Rates it returns, its refusals with Python's names,
p uniform against mutual_information, gmi and lower_bound after the same
seed, BPSK by quadrature against a fine one-dimensional integral, Monte
Carlo against quadrature, the generator (quadrature touches none; draws
leave it where they end), and every worker count with the bits of one."""

import ctypes
import dataclasses
import math
import re

import numpy as np
import pytest

import sorvane
from sorvane import _library
from conftest import BUILD_DIR, bits, octave_matrix

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
rng = np.random.default_rng(32)
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
GRAY16_2 = sorvane.candidate_vectors(sorvane.qam(16, gray=True), 2)
PSK4_2 = sorvane.candidate_vectors(sorvane.psk(4), 2)
BPSK = np.array([[1.0], [-1.0]])
ONE = np.array([[1.0]])
SHAPED16_2 = sorvane.candidate_probs(sorvane.maxwell_boltzmann(sorvane.qam(16, gray=True), 0.8), 2)


def close(a, b, tolerance):
    """|a - b| within tolerance relative to max(1, |b|), for each entry."""
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return a.shape == b.shape and bool(np.all(np.abs(a - b) <= tolerance * np.maximum(1.0, np.abs(b))))


# name, H, X, noise_power, ns, draws, seed, labels, batches: p uniform, the
# rates of one call against the separate functions after the same seed.
UNIFORM = [
    ("2x2 QPSK", H2, QPSK2, 0.5, 2, 300, 1, None, 3),
    ("2x2 Gray 16-QAM at 10 dB", H2, GRAY16_2, 0.1, 2, 200, 20261223, None, 4),
    ("4 x 2, Ns = 1, T = 2, labels permuted", H42, PSK4_2, 0.4, 1, 37, 6, rng.permutation(16), None),
    ("2x2 16-QAM at 20 dB: underflowed rows", 3 * H2, GRAY16_2, 0.01, 2, 41, 7, None, None),
]


@pytest.mark.parametrize("case", UNIFORM, ids=[c[0] for c in UNIFORM])
def test_p_uniform_gives_the_separate_functions(case):
    _, H, X, noise_power, ns, draws, seed, labels, batches = case
    r = sorvane.rates(H, X, noise_power, ns, draws=draws, labels=labels, batches=batches, seed=seed)
    given = sorvane.rates(H, X, noise_power, ns, draws=draws, labels=labels, batches=batches, seed=seed,
                          probs=np.full(len(X), 1.0 / len(X)))
    assert [bits(v) for v in (given.mi, given.gmi, given.bound, *given.per_bit)] == \
        [bits(v) for v in (r.mi, r.gmi, r.bound, *r.per_bit)]
    g, per_bit = sorvane.gmi(H, X, noise_power, ns, draws, labels=labels, seed=seed)
    assert close(r.mi, sorvane.mutual_information(H, X, noise_power, ns, draws, seed=seed), 1e-12)
    assert close(r.gmi, g, 1e-12) and close(r.per_bit, per_bit, 1e-12)
    assert close(r.bound, sorvane.lower_bound(H, X, noise_power, ns), 1e-12)
    m, T = len(per_bit), H.shape[1] // ns
    # H(p) = log2 L = m, to the rounding of L terms.
    assert close(r.entropy, m / T, 1e-14)
    assert close(r.ngmi, 1 - (r.entropy * T - T * r.gmi) / m, 1e-15)
    if batches:
        mi, se = sorvane.mutual_information_se(H, X, noise_power, ns, draws, batches, seed=seed)
        assert close(r.mi, mi, 1e-12)
        assert abs(r.mi_se - se) <= 1e-10 * se


def bpsk_integral(a, p):
    """-sum_i p_i E log2(p_i + p_j exp(-4a^2 - 4a x)), x ~ N(0, 1/2), by
    the trapezoidal rule with step 0.005 on [-9, 9] (the integrand is
    analytic in a strip and the weight falls as exp(-x^2): the rule's error
    is far below 1e-15)."""
    x = np.linspace(-9.0, 9.0, 3601)
    w = np.exp(-x * x) / math.sqrt(math.pi) * (x[1] - x[0])
    total = 0.0
    for i in (0, 1):
        if p[i] == 0:
            continue
        inner = np.log(p[i]) if p[1 - i] == 0 else \
            np.logaddexp(np.log(p[i]), np.log(p[1 - i]) - 4 * a * a - 4 * a * x)
        total -= p[i] * math.fsum(w * inner) / math.log(2)
    return total


def bpsk_bound(a, p):
    """-(sum_i p_i log2(p_i + p_j exp(-2a^2))) - (1/ln 2 - 1): the bound
    of two points 2a apart, one receive dimension."""
    total = 0.0
    for i in (0, 1):
        if p[i] > 0:
            total -= p[i] * math.log2(p[i] + p[1 - i] * math.exp(-2 * a * a))
    return total - (1 / math.log(2) - 1)


# noise power, priors, Q, tolerance of the rule (Gauss-Hermite converges
# slowly at high SNR).
BPSK_CASES = [
    (4.0, [0.5, 0.5], 60, 1e-13),
    (4.0, [0.8, 0.2], 60, 1e-13),
    (1.0, [0.3, 0.7], 60, 1e-8),
    (0.25, [0.5, 0.5], 100, 1e-7),
    (1.0, [1.0, 0.0], 10, 1e-15),
]


@pytest.mark.parametrize("noise_power, p, Q, tolerance", BPSK_CASES)
def test_bpsk_quadrature_equals_the_integral(noise_power, p, Q, tolerance):
    a = 1 / math.sqrt(noise_power)
    r = sorvane.rates(ONE, BPSK, noise_power, 1, quadrature=Q, probs=p)
    exact = bpsk_integral(a, p)
    assert abs(r.mi - exact) <= tolerance
    # One label bit: the bit is the candidate, so the GMI is the MI.
    assert abs(r.gmi - exact) <= tolerance and abs(r.per_bit[0] - exact) <= tolerance
    h = -sum(q * math.log2(q) for q in p if q > 0)
    assert abs(r.entropy - h) <= 1e-15
    assert abs(r.ngmi - (1 - (h - r.gmi))) <= 1e-15
    assert abs(r.bound - bpsk_bound(a, p)) <= 1e-15
    assert r.bound < r.mi or p[1] == 0


# The Gauss-Hermite rules of 2 and 3 points for the weight exp(-x^2), as
# tabulated (nodes, weights over sqrt(pi)).
SMALL_RULES = {
    2: ([-1 / math.sqrt(2), 1 / math.sqrt(2)], [0.5, 0.5]),
    3: ([-math.sqrt(1.5), 0.0, math.sqrt(1.5)], [1 / 6, 2 / 3, 1 / 6]),
}


@pytest.mark.parametrize("Q", [2, 3])
def test_a_small_rule_gives_its_sum_over_the_nodes(Q):
    """Scalar BPSK at noise power 0.7, priors 0.35 and 0.65: the MI as the
    product rule's sum over the Q^2 nodes n = x + iy, written out here."""
    a, p = 1 / math.sqrt(0.7), [0.35, 0.65]
    S = [a, -a]
    x, w = SMALL_RULES[Q]
    exact = 0.0
    for u, wu in zip(x, w):
        for v, wv in zip(x, w):
            n = complex(u, v)
            for i in (0, 1):
                inner = sum(p[j] * math.exp(-abs(S[i] - S[j] + n) ** 2) for j in (0, 1))
                exact -= wu * wv * p[i] * (math.log2(inner) + abs(n) ** 2 / math.log(2))
    r = sorvane.rates(ONE, BPSK, 0.7, 1, quadrature=Q, probs=p)
    assert abs(r.mi - exact) <= 1e-15 and abs(r.gmi - exact) <= 1e-15


def test_a_point_mass_gives_mi_0():
    p = np.zeros(16)
    p[5] = 1.0
    r = sorvane.rates(H2, QPSK2, 0.2, 2, draws=50, probs=p, seed=3)
    assert abs(r.mi) <= 1e-14 and r.entropy == 0.0
    assert abs(r.gmi) <= 1e-14 and np.all(np.abs(r.per_bit) <= 1e-14)
    # The bound of one candidate: -M' (1/ln 2 - 1) / T.
    assert abs(r.bound + 2 * (1 / math.log(2) - 1) / 1) <= 1e-15


RINGS = np.concatenate([sorvane.psk(4), 2 * sorvane.psk(4, math.pi / 4)]) / math.sqrt(2.5)

# name, H, X, noise_power, ns, probs, Q: Monte Carlo (4000 draws, 20
# batches) against the rule, within four standard errors.
MC_CASES = [
    ("SISO 16-QAM at 10 dB, uniform", ONE, sorvane.qam(16, gray=True).reshape(-1, 1), 0.1, 1, None, 40),
    ("SISO 16-QAM at 5 dB, Maxwell-Boltzmann", ONE, sorvane.qam(16, gray=True).reshape(-1, 1), 10 ** -0.5, 1,
     sorvane.maxwell_boltzmann(sorvane.qam(16, gray=True), 1.2), 40),
    ("2x2 8 points on two rings at 3 dB, Maxwell-Boltzmann on each antenna", H2,
     sorvane.candidate_vectors(RINGS, 2), 0.5, 2, sorvane.candidate_probs(sorvane.maxwell_boltzmann(RINGS, 0.7), 2),
     8),
]


@pytest.mark.parametrize("case", MC_CASES, ids=[c[0] for c in MC_CASES])
def test_monte_carlo_agrees_with_quadrature(case):
    _, H, X, noise_power, ns, probs, Q = case
    mc = sorvane.rates(H, X, noise_power, ns, draws=4000, batches=20, probs=probs, seed=11)
    rule = sorvane.rates(H, X, noise_power, ns, quadrature=Q, probs=probs)
    for name in ("mi", "gmi", "ngmi"):
        se = getattr(mc, name + "_se")
        assert 0 < se < 0.05
        assert abs(getattr(mc, name) - getattr(rule, name)) <= 4 * se, name
    assert mc.bound == rule.bound and mc.entropy == rule.entropy
    assert rule.bound < rule.mi and rule.gmi <= rule.mi + 1e-12


def test_the_fields_of_rates():
    full = sorvane.rates(H2, GRAY16_2, 0.1, 2, draws=40, batches=4, probs=SHAPED16_2, seed=5)
    assert isinstance(full, sorvane.Rates)
    assert [f.name for f in dataclasses.fields(full)] == \
        ["mi", "gmi", "per_bit", "ngmi", "bound", "entropy", "mi_se", "gmi_se", "ngmi_se"]
    for name in ("mi", "gmi", "ngmi", "bound", "entropy", "mi_se", "gmi_se", "ngmi_se"):
        assert isinstance(getattr(full, name), float), name
    assert isinstance(full.per_bit, np.ndarray) and full.per_bit.dtype == np.float64 and full.per_bit.shape == (8,)
    with pytest.raises(dataclasses.FrozenInstanceError):
        full.mi = 0.0
    # Only what is asked for; the same noise, so the same bits.
    only = sorvane.rates(H2, GRAY16_2, 0.1, 2, draws=40, probs=SHAPED16_2, seed=5, rates="gmi")
    assert (only.mi, only.bound, only.mi_se, only.gmi_se, only.ngmi_se) == (None, None, None, None, None)
    assert bits(only.gmi) == bits(full.gmi) and bits(only.ngmi) == bits(full.ngmi)
    assert [bits(v) for v in only.per_bit] == [bits(v) for v in full.per_bit]
    mi = sorvane.rates(H2, GRAY16_2, 0.1, 2, draws=40, batches=4, probs=SHAPED16_2, seed=5, rates=["mi", "bound"])
    assert (mi.gmi, mi.per_bit, mi.ngmi, mi.gmi_se, mi.ngmi_se) == (None, None, None, None, None)
    assert [bits(mi.mi), bits(mi.mi_se), bits(mi.bound)] == [bits(full.mi), bits(full.mi_se), bits(full.bound)]
    bound = sorvane.rates(H2, GRAY16_2, 0.1, 2, quadrature=3, probs=SHAPED16_2, rates="bound")
    assert bits(bound.entropy) == bits(full.entropy) and bits(bound.bound) == bits(full.bound)
    assert bound.mi is None and bound.gmi is None and bound.per_bit is None
    # One candidate: no label bit, an empty per_bit.
    one = sorvane.rates(H2, QPSK2[:1], 0.5, 2, quadrature=4)
    assert one.per_bit.shape == (0,) and one.entropy == 0.0


def test_an_array_of_noise_powers_is_a_loop_from_one_generator():
    p = [0.5, 0.05, 2.0]
    r = sorvane.rates(H2, GRAY16_2, p, 2, draws=30, batches=3, probs=SHAPED16_2, seed=9)
    for name in ("mi", "gmi", "ngmi", "bound", "entropy", "mi_se", "gmi_se", "ngmi_se"):
        v = getattr(r, name)
        assert isinstance(v, np.ndarray) and v.shape == (3,), name
    assert r.per_bit.shape == (3, 8)
    # The same draws as the plug-in's calls one after another: uniform
    # priors against mutual_information's loop.
    u = sorvane.rates(H2, GRAY16_2, p, 2, draws=30, seed=9, rates="mi")
    assert close(u.mi, sorvane.mutual_information(H2, GRAY16_2, p, 2, 30, seed=9), 1e-12)
    q = sorvane.rates(H2, GRAY16_2, p, 2, quadrature=2, probs=SHAPED16_2)
    for j, power in enumerate(p):
        one = sorvane.rates(H2, GRAY16_2, power, 2, quadrature=2, probs=SHAPED16_2)
        assert [bits(q.mi[j]), bits(q.gmi[j]), bits(q.bound[j])] == [bits(one.mi), bits(one.gmi), bits(one.bound)]


def test_quadrature_is_deterministic_and_ignores_the_seed():
    calls = [sorvane.rates(H2, GRAY16_2, 0.3, 2, quadrature=3, probs=SHAPED16_2, seed=s) for s in (None, 1, 2)]
    for r in calls[1:]:
        assert [bits(v) for v in (r.mi, r.gmi, r.bound, *r.per_bit)] == \
            [bits(v) for v in (calls[0].mi, calls[0].gmi, calls[0].bound, *calls[0].per_bit)]


def _c_rates(g, noise, probs=None, names=("mi", "gmi", "bound")):
    """sorvane_rates on H2 and QPSK2 at noise power 0.5, through the C
    interface with the generator g (None: NULL)."""
    link = _library.link(np.ascontiguousarray(H2), np.ascontiguousarray(QPSK2), 2.0)
    link.noise_power = 0.5
    return _library.rates(link, _library.Noise(*noise), probs, None, names, g, 1, 4)


def test_the_generator_of_a_call():
    before = bytes(memoryview(_library.generator(7)))
    g = _library.generator(7)
    _c_rates(g, (None, 6.0, None))
    assert bytes(memoryview(g)) == before
    # The bound alone draws nothing.
    _c_rates(g, (25.0, None, None), names=("bound",))
    assert bytes(memoryview(g)) == before
    # A refused call leaves it as it was.
    with pytest.raises(ValueError):
        _c_rates(g, (25.0, None, None), probs=np.array([0.5, 0.5, 0.5, -0.5] * 4))
    assert bytes(memoryview(g)) == before
    # Draws leave it where mutual_information's draws leave it.
    _c_rates(g, (25.0, None, 5.0))
    h = _library.generator(7)
    link = _library.link(np.ascontiguousarray(H2), np.ascontiguousarray(QPSK2), 2.0)
    link.noise_power = 0.5
    _library.mutual_information(link, 25.0, h, 1)
    assert bytes(memoryview(g)) == bytes(memoryview(h)) != before
    # Quadrature needs none; draws do.
    assert math.isfinite(_c_rates(None, (None, 3.0, None))[0]["mi"])
    with pytest.raises(ValueError, match="^the draws must have a generator$"):
        _c_rates(None, (25.0, None, None))


# name, the call's keywords beyond H2, X, noise power 0.1 and ns 2.
WORKER_CASES = [
    ("draws, priors, batches", GRAY16_2, dict(draws=45, batches=4, probs=SHAPED16_2, seed=3)),
    ("quadrature, priors", GRAY16_2, dict(quadrature=3, probs=SHAPED16_2)),
    ("draws, uniform, labels permuted", QPSK2, dict(draws=17, labels=rng.permutation(16), seed=4)),
]


@pytest.mark.parametrize("X, keywords", [c[1:] for c in WORKER_CASES], ids=[c[0] for c in WORKER_CASES])
def test_every_worker_count_gives_the_bits_of_one(X, keywords):
    def values(workers):
        r = sorvane.rates(H2, X, 0.1, 2, workers=workers, **keywords)
        return [bits(v) for v in (r.mi, r.gmi, r.ngmi, r.bound, r.entropy, *r.per_bit)] + \
            [bits(v) for v in (r.mi_se, r.gmi_se, r.ngmi_se) if v is not None]

    one = values(1)
    assert values(3) == one and values(8) == one


PROBS_RANGE = "probs must have one element for each of the L = 16 candidates, not "
NEGATIVE = "probs must be finite and not negative: "
UNIFORM16 = [1 / 16] * 16

# The keywords of a call on H2, QPSK2 at noise power 0.5, ns 2, the
# exception and its text.
REFUSALS = [
    (dict(draws=10, probs=[0.5, 0.5]), ValueError, PROBS_RANGE + "2"),
    (dict(draws=10, probs=np.full((4, 4), 1 / 16)), ValueError, "probs must be a vector, not an array of shape (4, 4)"),
    (dict(draws=10, probs=[-0.1, 0.1 + 1 / 16] + UNIFORM16[2:]), ValueError,
     NEGATIVE + "probs[0] is -0.10000000000000001"),
    (dict(draws=10, probs=UNIFORM16[:3] + [math.nan] + UNIFORM16[4:]), ValueError, NEGATIVE + "probs[3] is NaN"),
    (dict(draws=10, probs=UNIFORM16[:15] + [math.inf]), ValueError, NEGATIVE + "probs[15] is Inf"),
    (dict(draws=10, probs=[0.9 / 16] * 16), ValueError, f"probs must sum to 1 within 1e-9, not {sum([0.9 / 16] * 16):.17g}"),
    (dict(draws=10, probs=np.full(16, 1 / 16) + 0j), TypeError, "probs must be real, not complex"),
    (dict(draws=10, probs=["a"] * 16), TypeError, "probs must be an array of numbers, not an array of <U1"),
    (dict(), ValueError,
     "give draws (random noise draws) or quadrature (the Gauss-Hermite rule's points per real dimension)"),
    (dict(draws=10, quadrature=3), ValueError, "give one of draws and quadrature, not both"),
    (dict(quadrature=3, batches=2), ValueError,
     "batches need draws: the quadrature rule is deterministic and has no standard error"),
    (dict(draws=0), ValueError, "draws must be finite, at least 1 and below 2^31"),
    (dict(draws=2**31), ValueError, "draws must be finite, at least 1 and below 2^31"),
    (dict(draws=2**70), ValueError, "draws must be finite, at least 1 and below 2^31"),
    (dict(draws=10.0), TypeError, "draws must be an integer, not float"),
    (dict(draws=10, batches=1), ValueError, "batches must be an integer from 2 to the number of draws, 10, not 1"),
    (dict(draws=10, batches=11), ValueError, "batches must be an integer from 2 to the number of draws, 10, not 11"),
    (dict(quadrature=0), ValueError, "quadrature must be an integer from 1 to 150 points per real dimension, not 0"),
    (dict(quadrature=151), ValueError,
     "quadrature must be an integer from 1 to 150 points per real dimension, not 151"),
    (dict(quadrature=65), ValueError, "quadrature: 65 points in each of the 4 real receive dimensions give "
     "65^4 = 17850625 nodes, above the cap of 2^24 = 16777216"),
    (dict(quadrature=True), TypeError, "quadrature must be an integer, not bool"),
    (dict(draws=10, rates=("mi", "floor")), ValueError, "rates must be distinct names from mi, gmi, bound, "
     "not ['mi', 'floor']"),
    (dict(draws=10, rates=("mi", "mi")), ValueError, "rates must be distinct names from mi, gmi, bound, "
     "not ['mi', 'mi']"),
    (dict(draws=10, rates=()), ValueError, "rates must name at least one of mi, gmi and bound"),
    (dict(draws=10, rates=[1]), TypeError, "rates[0] must be a str, not int"),
    (dict(draws=10, rates=3), TypeError, "rates must be a name or a sequence of names, not int"),
    (dict(draws=10, labels=[0, 0] + list(range(2, 16))), ValueError,
     "labels must be distinct: labels[0] and labels[1] are both 0"),
    (dict(draws=10, workers=0), ValueError, "workers must be a positive integer or -1 for all cores, not 0"),
    (dict(draws=10, seed=-1), ValueError, "seed must not be negative"),
]


@pytest.mark.parametrize("keywords, exception, text", REFUSALS, ids=[r[2][:60] for r in REFUSALS])
def test_refusals(keywords, exception, text):
    with pytest.raises(exception) as e:
        sorvane.rates(H2, QPSK2, 0.5, 2, **keywords)
    assert str(e.value) == text


def test_the_link_is_checked_first():
    with pytest.raises(ValueError, match="^ns must be finite and between 1 and the number of columns of H$"):
        sorvane.rates(H2, QPSK2, 0.5, 3, probs=[1.0])
    with pytest.raises(ValueError, match="^X must have at least one row$"):
        sorvane.rates(H2, QPSK2[:0], 0.5, 2, draws=0)


def test_c_interface_refusals():
    link = _library.link(np.ascontiguousarray(H2), np.ascontiguousarray(QPSK2), 2.0)
    status = _library.Status()
    options = _library.RateOptions(noise=_library.QUADRATURE, quadrature=2.0, rates=8, workers=1)
    result = _library.RatesResult()
    code = _library._rates(ctypes.byref(link), ctypes.byref(options), None, ctypes.byref(result),
                           ctypes.byref(status))
    assert (code, status.message) == (_library.REFUSED, b"rates must be a combination of SORVANE_MI, "
                                                        b"SORVANE_GMI and SORVANE_BOUND")
    options.rates = 2
    code = _library._rates(ctypes.byref(link), ctypes.byref(options), None, ctypes.byref(result),
                           ctypes.byref(status))
    assert (code, status.message) == (_library.REFUSED, b"per_bit must be given")
    code = _library._rates(ctypes.byref(link), ctypes.byref(options), None, None, ctypes.byref(status))
    assert (code, status.message) == (_library.REFUSED, b"result must be given")
    code = _library._rates(ctypes.byref(link), None, None, ctypes.byref(result), ctypes.byref(status))
    assert (code, status.message) == (_library.REFUSED, b"options must be given")


def _octave_real(name, v, folder):
    """Octave statements that load the real vector v, as a column, from raw
    doubles written into folder."""
    path = folder / f"{name}.bin"
    np.asarray(v, dtype="<f8").ravel().tofile(path)
    return f"fid = fopen('{path}', 'r'); {name} = fread(fid, Inf, 'double'); fclose(fid);\n"


# Priors with zeros (candidates 0, 3, 4, 7, ... take no part), summing to 1.
P_ZEROS = np.array([0.0, 1 / 16, 3 / 16, 0.0] * 4)
QAM64 = sorvane.qam(64, gray=True).reshape(-1, 1)

# name, H, X, noise_power, ns, keywords of the noise and the rates (seed
# with draws), probs, labels; Octave gets the same names.
PLUG_IN_CASES = [
    ("2x2 Gray 16-QAM, draws, Maxwell-Boltzmann priors, batches", H2, GRAY16_2, 0.1, 2,
     dict(draws=60, batches=4, seed=5), SHAPED16_2, None),
    ("2x2 QPSK, quadrature, priors with zeros, labels permuted", H2, QPSK2, 0.5, 2, dict(quadrature=4),
     P_ZEROS, rng.permutation(16)),
    ("SISO Gray 64-QAM, quadrature 20, Maxwell-Boltzmann priors", ONE, QAM64, 0.05, 1, dict(quadrature=20),
     sorvane.maxwell_boltzmann(QAM64, 1.5), None),
    ("4 x 2, Ns = 1, T = 2, draws, uniform, labels, gmi alone", H42, PSK4_2, 0.4, 1,
     dict(draws=37, seed=6, rates=("gmi",)), None, rng.permutation(16)),
    ("2x2 16-QAM at 20 dB, draws, priors, batches, mi and bound", 3 * H2, GRAY16_2, 0.01, 2,
     dict(draws=41, batches=2, seed=2**32 - 1, rates=("bound", "mi")), SHAPED16_2, None),
    ("2x2 QPSK, the bound alone", H2, QPSK2, 0.5, 2, dict(draws=3, seed=1, rates="bound"), P_ZEROS, None),
]


def _octave_call(n, case, folder):
    """The statements of case n: its inputs, sorvane_seed where it draws,
    the sorvane_rates call, and a row "n field hex hex ..." for each
    field in the struct's order."""
    _, H, X, noise_power, ns, keywords, probs, labels = case
    lines = [octave_matrix(f"H{n}", H, folder), octave_matrix(f"X{n}", X, folder)]
    options = []
    for name in ("draws", "quadrature", "batches"):
        if name in keywords:
            options.append(f"'{name}', {keywords[name]}")
    if probs is not None:
        lines.append(_octave_real(f"p{n}", probs, folder))
        options.append(f"'probs', p{n}")
    if labels is not None:
        options.append("'labels', [" + " ".join(str(int(v)) for v in labels) + "]")
    if "rates" in keywords:
        names = (keywords["rates"],) if isinstance(keywords["rates"], str) else keywords["rates"]
        options.append("'rates', {" + ", ".join(f"'{v}'" for v in names) + "}")
    if "seed" in keywords:
        lines.append(f"sorvane_seed({keywords['seed']});")
    lines.append(f"r = sorvane_rates(H{n}, X{n}, {noise_power!r}, {ns}, {', '.join(options)});")
    lines.append("f = fieldnames(r);\nfor k = 1:numel(f)\n  h = cellstr(num2hex(r.(f{k})(:)));\n"
                 f"  printf('{n} %s', f{{k}}); printf(' %s', h{{:}}); printf('\\n');\nend")
    return "".join(lines)


@pytest.fixture(scope="module")
def plug_in_fields(octave):
    """For every case: sorvane_rates's fields in order, each with the bits
    of its values, from one Octave run."""
    if not (BUILD_DIR / "octave" / "sorvane_rates.mex").exists():
        pytest.skip("no sorvane_rates plug-in in the build folder")
    script = "\n".join(_octave_call(n, case, octave.folder) for n, case in enumerate(PLUG_IN_CASES))
    fields = {n: [] for n in range(len(PLUG_IN_CASES))}
    for line in octave(script).splitlines():
        row = line.split()
        if len(row) >= 2 and row[0].isdigit():
            fields[int(row[0])].append((row[1], row[2:]))
    return fields


@pytest.mark.parametrize("n", range(len(PLUG_IN_CASES)), ids=[c[0] for c in PLUG_IN_CASES])
def test_same_bits_as_the_plug_in(n, plug_in_fields):
    _, H, X, noise_power, ns, keywords, probs, labels = PLUG_IN_CASES[n]
    r = sorvane.rates(H, X, noise_power, ns, probs=probs, labels=labels, **keywords)
    ours = [(f.name, [bits(v) for v in np.ravel(getattr(r, f.name))])
            for f in dataclasses.fields(r) if getattr(r, f.name) is not None]
    assert ours == plug_in_fields[n]


# The same refusals from the module and the plug-in: the keywords of a
# call on H2, QPSK2 at noise power 0.5, ns 2, and the plug-in's options.
SHARED_REFUSALS = [
    (dict(draws=10, probs=[0.5, 0.5]), "'draws', 10, 'probs', [0.5 0.5]"),
    (dict(draws=10, probs=[-0.1, 0.1 + 1 / 16] + UNIFORM16[2:]),
     "'draws', 10, 'probs', [-0.1, 0.1 + 1/16, repmat(1/16, 1, 14)]"),
    (dict(draws=10, probs=UNIFORM16[:3] + [math.nan] + UNIFORM16[4:]),
     "'draws', 10, 'probs', [repmat(1/16, 1, 3), NaN, repmat(1/16, 1, 12)]"),
    (dict(draws=10, probs=[0.9 / 16] * 16), "'draws', 10, 'probs', repmat(0.9/16, 1, 16)"),
    (dict(), "'probs', repmat(1/16, 1, 16)"),
    (dict(draws=10, quadrature=3), "'draws', 10, 'quadrature', 3"),
    (dict(quadrature=3, batches=2), "'quadrature', 3, 'batches', 2"),
    (dict(draws=10, batches=11), "'draws', 10, 'batches', 11"),
    (dict(quadrature=151), "'quadrature', 151"),
    (dict(quadrature=65), "'quadrature', 65"),
    (dict(draws=0), "'draws', 0"),
]


def test_the_plug_in_refuses_with_the_same_text(octave):
    if not (BUILD_DIR / "octave" / "sorvane_rates.mex").exists():
        pytest.skip("no sorvane_rates plug-in in the build folder")
    script = ["H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]); X = candidate_vectors(qam(4), 2);"]
    for n, (_, options) in enumerate(SHARED_REFUSALS):
        script.append(f"try\n  r = sorvane_rates(H, X, 0.5, 2, {options});\n  printf('{n}|no error\\n');\n"
                      f"catch e\n  printf('{n}|%s\\n', e.message);\nend")
    printed = dict(line.split("|", 1) for line in octave("\n".join(script)).splitlines() if "|" in line)
    for n, (keywords, options) in enumerate(SHARED_REFUSALS):
        with pytest.raises(ValueError) as e:
            sorvane.rates(H2, QPSK2, 0.5, 2, **keywords)
        # Octave puts the function's name first; its positions count from 1.
        text = printed[str(n)].replace("sorvane_rates: ", "", 1)
        assert re.sub(r"probs\((\d+)\)", lambda m: f"probs[{int(m.group(1)) - 1}]", text) == str(e.value), options
