"""The priors of probabilistic shaping: maxwell_boltzmann against its
closed form, maxwell_boltzmann_for_entropy at its target entropy,
candidate_probs against the product over candidate_vectors' rows, their
refusals, and the shaping gain they give: Maxwell-Boltzmann 64-QAM at
15 dB beats uniform 64-QAM, below log2(1 + SNR)."""

import functools
import itertools
import math
import re

import numpy as np
import pytest

import sorvane
from conftest import SOURCE_DIR, bits, numbered_rows

QAM16 = sorvane.qam(16)
QAM64 = sorvane.qam(64)


def entropy(p):
    return -math.fsum(q * math.log2(q) for q in p if q > 0)


@pytest.mark.parametrize("points, nu", [(QAM16, 1.0), (QAM64, 2.5), (QAM64, -0.3), (sorvane.psk(8), 4.0),
                                        (QAM16.reshape(4, 4), 0.5), ([1, 2j, -3], 0.2)])
def test_maxwell_boltzmann_is_the_normalised_exponential(points, nu):
    c = np.asarray(points, dtype=complex).ravel()
    w = [math.exp(-nu * abs(x) ** 2) for x in c]
    expected = np.array(w) / math.fsum(w)
    p = sorvane.maxwell_boltzmann(points, nu)
    assert p.dtype == np.float64 and p.shape == (c.size,)
    assert np.allclose(p, expected, rtol=1e-14, atol=0)
    assert abs(math.fsum(p) - 1) <= 1e-15


def test_maxwell_boltzmann_at_the_ends():
    assert [bits(v) for v in sorvane.maxwell_boltzmann(QAM64, 0)] == [bits(1 / 64)] * 64
    # A large nu leaves the four inner points, each 1/4, without underflowing them all.
    p = sorvane.maxwell_boltzmann(QAM16, 5000.0)
    inner = np.isclose(np.abs(QAM16), np.abs(QAM16).min())
    assert np.all(p[inner] == 0.25) and np.all(p[~inner] == 0.0)


@pytest.mark.parametrize("points, H", [(QAM16, 3.0), (QAM16, 3.9), (QAM64, 5.0), (QAM64, 4.0), (QAM64, 2.2),
                                       (sorvane.qam(256), 7.0)])
def test_maxwell_boltzmann_for_entropy_meets_its_target(points, H):
    p, nu = sorvane.maxwell_boltzmann_for_entropy(points, H)
    assert nu > 0 and isinstance(nu, float)
    assert abs(entropy(p) - H) <= 1e-12
    assert [bits(v) for v in p] == [bits(v) for v in sorvane.maxwell_boltzmann(points, nu)]


def test_maxwell_boltzmann_for_entropy_at_the_ends():
    # log2(64) is nu = 0, uniform; just above log2(4), the four inner points.
    p, nu = sorvane.maxwell_boltzmann_for_entropy(QAM64, 6.0)
    assert nu == 0.0 and [bits(v) for v in p] == [bits(1 / 64)] * 64
    p, nu = sorvane.maxwell_boltzmann_for_entropy(QAM64, 2.001)
    assert abs(entropy(p) - 2.001) <= 1e-12
    for H, text in [(6.1, "in (0, log2(64)] = (0, 6.0], not 6.1"), (0.0, "in (0, log2(64)] = (0, 6.0], not 0.0"),
                    (2.0, "above log2(4) = 2.0, the entropy that the 4 points of least energy approach as nu grows, "
                          "not 2.0")]:
        with pytest.raises(ValueError, match=r"^maxwell_boltzmann_for_entropy: H must lie " + re.escape(text) + "$"):
            sorvane.maxwell_boltzmann_for_entropy(QAM64, H)
    # Points of one energy leave no entropy below log2(n) to reach.
    with pytest.raises(ValueError, match=r"above log2\(4\) = 2.0"):
        sorvane.maxwell_boltzmann_for_entropy([1, -1, 1j, -1j], 1.5)
    # Nor do energies equal up to rounding; and an H just above the limit
    # that the entropy's rounding never reaches is refused, not run to nu = inf.
    with pytest.raises(ValueError, match=r"above log2\(4\) = 2.0"):
        sorvane.maxwell_boltzmann_for_entropy([1, -1, 1j, -(1 + 2.0 ** -52)], 1.6)
    H = math.log2(11) + float(np.spacing(math.log2(11)))
    with pytest.raises(ValueError, match=r"^maxwell_boltzmann_for_entropy: H = 3.4594316186372978 lies too close above "
                                         r"log2\(11\) = 3.4594316186372973 for any finite nu$"):
        sorvane.maxwell_boltzmann_for_entropy([1] * 11 + [2], H)


@pytest.mark.parametrize("size, N", [(4, 1), (4, 3), (8, 2), (3, 4)])
def test_candidate_probs_follow_the_rows_of_candidate_vectors(size, N):
    rng = np.random.default_rng(size * 10 + N)
    points = rng.standard_normal(size) + 1j * rng.standard_normal(size)
    p = rng.random(size)
    p /= p.sum()
    X = sorvane.candidate_vectors(points, N)
    P = sorvane.candidate_probs(p, N)
    assert P.shape == (size**N,) and P.dtype == np.float64
    for k, ks in enumerate(itertools.product(range(size), repeat=N)):
        assert list(X[k]) == [points[j] for j in ks]
        assert bits(P[k]) == bits(functools.reduce(lambda a, b: a * b, [p[j] for j in ks]))
    assert abs(math.fsum(P) - 1) <= 1e-14


REFUSALS = [
    (lambda: sorvane.maxwell_boltzmann(QAM16, 1j), TypeError, "maxwell_boltzmann: nu must be a real number, not complex"),
    (lambda: sorvane.maxwell_boltzmann(QAM16, math.nan), ValueError, "maxwell_boltzmann: nu must be finite, not nan"),
    (lambda: sorvane.maxwell_boltzmann([], 1.0), ValueError, "maxwell_boltzmann: points must not be empty"),
    (lambda: sorvane.maxwell_boltzmann(["a"], 1.0), TypeError,
     "maxwell_boltzmann: points must be an array of numbers, not an array of <U1"),
    (lambda: sorvane.maxwell_boltzmann([1, math.inf], 1.0), ValueError, "maxwell_boltzmann: points must be finite"),
    (lambda: sorvane.maxwell_boltzmann_for_entropy(QAM16, "3"), TypeError,
     "maxwell_boltzmann_for_entropy: H must be a real number, not str"),
    (lambda: sorvane.candidate_probs([0.5, 0.5], 0), ValueError, "candidate_probs: N must be at least 1"),
    (lambda: sorvane.candidate_probs([0.5, 0.5], 2.0), TypeError, "candidate_probs: N must be an integer, not float"),
    (lambda: sorvane.candidate_probs([0.5j, 0.5], 2), TypeError, "candidate_probs: p must be real, not complex"),
    (lambda: sorvane.candidate_probs([0.5, 0.6], 2), ValueError, "candidate_probs: p must sum to 1 within 1e-9, "
     "not 1.1000000000000001"),
    (lambda: sorvane.candidate_probs([1.5, -0.5], 2), ValueError, "candidate_probs: p must be finite and not negative"),
    (lambda: sorvane.candidate_probs(np.full((2, 2), 0.25), 2), ValueError,
     "candidate_probs: p must be a non-empty vector"),
    (lambda: sorvane.candidate_probs([], 2), ValueError, "candidate_probs: p must be a non-empty vector"),
]


@pytest.mark.parametrize("call, exception, text", REFUSALS, ids=[r[2] for r in REFUSALS])
def test_refusals(call, exception, text):
    with pytest.raises(exception) as e:
        call()
    assert str(e.value) == text


def test_shaping_gain_of_64_qam_at_15_db():
    snr = 10 ** 1.5

    def mi(nu):
        # The points scaled to a mean energy of 1 under their priors.
        p = sorvane.maxwell_boltzmann(QAM64, nu)
        X = QAM64.reshape(-1, 1) / math.sqrt(math.fsum(p * np.abs(QAM64) ** 2))
        return sorvane.rates(np.array([[1.0]]), X, 1 / snr, 1, quadrature=20, probs=p, rates="mi").mi

    uniform = mi(0.0)
    # The largest MI on a grid of nu (its peak, near nu = 1.3, is flat: 4.89
    # bits against 4.68 uniform; the rule is good to 1e-4 here).
    shaped = [mi(nu) for nu in np.arange(0.2, 2.1, 0.2)]
    assert 0 < np.argmax(shaped) < len(shaped) - 1
    assert uniform + 0.15 < max(shaped) < math.log2(1 + snr)


# The same calls in Python and in Octave (the toolbox's functions), each a
# vector of values: p, or p and nu.
TOOLBOX_CALLS = [
    ("maxwell_boltzmann(qam(64), 0.7)", lambda: sorvane.maxwell_boltzmann(QAM64, 0.7)),
    ("maxwell_boltzmann(qam(16, 'gray'), -0.3)", lambda: sorvane.maxwell_boltzmann(sorvane.qam(16, True), -0.3)),
    ("maxwell_boltzmann(qam(256), 2.5)", lambda: sorvane.maxwell_boltzmann(sorvane.qam(256), 2.5)),
    ("maxwell_boltzmann(psk(8, 0.1), 3)", lambda: sorvane.maxwell_boltzmann(sorvane.psk(8, 0.1), 3)),
    ("[p, nu] = maxwell_boltzmann_for_entropy(qam(64), 4.5); v = [p; nu]",
     lambda: np.append(*sorvane.maxwell_boltzmann_for_entropy(QAM64, 4.5))),
    ("[p, nu] = maxwell_boltzmann_for_entropy(qam(16), 3.2); v = [p; nu]",
     lambda: np.append(*sorvane.maxwell_boltzmann_for_entropy(QAM16, 3.2))),
    ("[p, nu] = maxwell_boltzmann_for_entropy(qam(64), 6); v = [p; nu]",
     lambda: np.append(*sorvane.maxwell_boltzmann_for_entropy(QAM64, 6))),
    ("candidate_probs(maxwell_boltzmann(qam(4), 0.9), 3)",
     lambda: sorvane.candidate_probs(sorvane.maxwell_boltzmann(sorvane.qam(4), 0.9), 3)),
    ("candidate_probs(maxwell_boltzmann(qam(16), 1.1), 2)",
     lambda: sorvane.candidate_probs(sorvane.maxwell_boltzmann(QAM16, 1.1), 2)),
]


def test_the_priors_have_the_toolbox_bits(octave):
    if not (SOURCE_DIR / "toolbox" / "maxwell_boltzmann.m").exists():
        pytest.skip("no maxwell_boltzmann.m in the toolbox")
    script = []
    for n, (call, _) in enumerate(TOOLBOX_CALLS):
        statement = call if call.startswith("[") else f"v = {call}"
        script.append(f"{statement}; h = cellstr(num2hex(v(:))); printf('{n}'); printf(' %s', h{{:}}); printf('\\n');")
    rows = numbered_rows(octave("\n".join(script)), len(TOOLBOX_CALLS))
    for n, (call, ours) in enumerate(TOOLBOX_CALLS):
        assert [bits(v) for v in ours()] == rows[n], call
