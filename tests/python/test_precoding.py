"""The design tools: the gradient against central differences of seeded
mutual_information calls (the same seed on both sides) within their
standard error; the precoder's power, its non-decreasing history and that
the history is the seeded rate; the Gaussian waterfilling precoder against
powers worked out by hand; mercury/waterfilling's conditions and its gain
over equal power and Gaussian waterfilling; the refusals."""

import math

import numpy as np
import pytest

import sorvane

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
rng = np.random.default_rng(34)
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
PSK4_2 = sorvane.candidate_vectors(sorvane.psk(4), 2)
EXAMPLE = np.array([[2.0, 1.0], [1.0, 1.0]], dtype=complex)

# name, H, X, noise_power, ns, sim_num per batch, direction D (H's shape).
GRADIENTS = [
    ("2x2 QPSK at 3 dB, a complex direction", H2, QPSK2, 0.5, 2, 4000,
     rng.standard_normal((2, 2)) + 1j * rng.standard_normal((2, 2))),
    ("2x2 QPSK at 10 dB, one imaginary entry", H2, QPSK2, 0.1, 2, 4000, np.array([[0, 0], [1j, 0]])),
    ("2x2 QPSK at 0 dB, along H", H2, QPSK2, 1.0, 2, 4000, H2),
    ("4 x 2, Ns = 1, T = 2, noise power 2.5", H42, PSK4_2, 2.5, 1, 4000,
     rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))),
    ("scalar BPSK: the I-MMSE slope", np.array([[0.7]]), np.array([[1.0], [-1.0]]), 0.5, 1, 4000, np.array([[1.0]])),
]
BATCHES = 30


@pytest.mark.parametrize("case", GRADIENTS, ids=[c[0] for c in GRADIENTS])
def test_gradient_against_central_differences_within_their_standard_error(case):
    _, H, X, noise_power, ns, sim_num, D = case
    h = 1e-4
    slopes, derivatives = [], []
    for seed in range(1, BATCHES + 1):
        mi, G = sorvane.gradient(H, X, noise_power, ns, sim_num, seed=seed)
        assert G.shape == H.shape and mi == sorvane.mutual_information(H, X, noise_power, ns, sim_num, seed=seed)
        up = sorvane.mutual_information(H + h * D, X, noise_power, ns, sim_num, seed=seed)
        down = sorvane.mutual_information(H - h * D, X, noise_power, ns, sim_num, seed=seed)
        slopes.append((up - down) / (2 * h))
        derivatives.append(float(np.real(np.sum(np.conj(G) * D))))
    # The two are estimates of the same derivative from the same noise:
    # their paired difference has mean 0.
    d = np.array(slopes) - np.array(derivatives)
    se = d.std(ddof=1) / math.sqrt(BATCHES)
    mean = float(np.mean(derivatives))
    assert abs(d.mean()) <= 4 * se, (d.mean(), se, mean)
    assert se < 0.05 * abs(mean), (se, mean)


def test_gradient_is_zero_outside_the_used_rows_and_columns():
    H = np.hstack([np.vstack([H2, [[0.3, 0.1j]]]), [[0.5], [0.2], [1.0]]])  # 3 x 3, ns = 2: T = 1, M' = 3, N' = 2
    X = sorvane.candidate_vectors(sorvane.qam(4), 3)
    mi, G = sorvane.gradient(H, X, 0.5, 2, 50, seed=3)
    mi2, E = sorvane.mmse(H, X, 0.5, 2, 50, seed=3)
    assert mi == mi2 and G.shape == (3, 3) and np.all(G[:, 2] == 0)
    c = 2 / ((1 * math.log(2)) * 0.5)
    assert np.allclose(G[:, :2], c * (H[:, :2] @ E), rtol=1e-14, atol=1e-15)


def rate(H, P, X, noise_power, ns, sim_num, seed):
    return sorvane.mutual_information(H @ P, X, noise_power, ns, sim_num, seed=seed)


@pytest.mark.parametrize("power, start", [(None, None), (3.5, None), (1.0, np.array([[1, 0.5j], [0.2, -1]]))])
def test_precoder_keeps_the_power_and_its_history_never_decreases(power, start):
    P, history = sorvane.precoder(EXAMPLE, QPSK2, 1.0, 2, 300, power=power, start=start, iterations=15)
    total = 2.0 if power is None else power
    assert P.shape == (2, 2) and P.dtype == np.complex128
    assert abs(np.trace(P @ P.conj().T).real - total) <= 1e-13 * total
    assert history.dtype == np.float64 and history.ndim == 1 and 2 <= history.size <= 16
    assert np.all(np.diff(history) >= 0) and history[-1] > history[0]
    # The history is the seeded rate: of the projected start first, and of
    # the precoder returned last (to the rounding of H P's product).
    first = np.eye(2) if start is None else start
    first = first * math.sqrt(total / np.sum(np.abs(first) ** 2))
    assert abs(history[0] - rate(EXAMPLE, first, QPSK2, 1.0, 2, 300, 1)) <= 1e-12
    assert abs(history[-1] - rate(EXAMPLE, P, QPSK2, 1.0, 2, 300, 1)) <= 1e-12


def test_precoder_stops_and_gains_against_the_waterfilling_precoder():
    P, history = sorvane.precoder(EXAMPLE, QPSK2, 0.5, 2, 300, iterations=0, seed=4)
    assert history.size == 1 and np.allclose(P, np.eye(2), rtol=0, atol=1e-15)
    P, history = sorvane.precoder(EXAMPLE, QPSK2, 0.5, 2, 300, tolerance=1.0, seed=4)
    assert history.size == 2
    P, history = sorvane.precoder(EXAMPLE, QPSK2, 0.1, 2, 500, seed=4)
    W = sorvane.waterfilling_precoder(EXAMPLE, 0.1, 2.0)
    assert history[-1] > rate(EXAMPLE, W, QPSK2, 0.1, 2, 500, 4) + 0.05
    # The same options give the same bits.
    again, history2 = sorvane.precoder(EXAMPLE, QPSK2, 0.1, 2, 500, seed=4, workers=3)
    assert np.array_equal(again, P) and np.array_equal(history2, history)


# H, noise_power, power, and the powers by hand in the order of decreasing
# singular values (P's columns): lambda = s^2 / noise_power,
# mu = (power + sum of 1/lambda over the active) / n over the largest n
# whose mu exceeds every active 1/lambda, p = mu - 1/lambda.
WATERFILLING = [
    # lambda 4, 1, 0.25: n = 3 gives mu = 7.25/3 < 4; n = 2: mu = 1.625.
    ("diag(2, 1, 0.5), power 2", np.diag([2.0, 1.0, 0.5]), 1.0, 2.0, [1.375, 0.625, 0.0]),
    # n = 3: mu = (10 + 5.25)/3 = 61/12 > 4.
    ("diag(2, 1, 0.5), power 10", np.diag([2.0, 1.0, 0.5]), 1.0, 10.0, [61 / 12 - 0.25, 61 / 12 - 1, 61 / 12 - 4]),
    # lambda 16, 4 at noise power 0.25: n = 2, mu = (0.1 + 0.3125)/2 < 0.25;
    # n = 1: p = 0.1 on the strong channel, H's second column.
    ("diag(1, 2j), noise power 0.25, power 0.1", np.diag([1.0, 2j]), 0.25, 0.1, [0.1, 0.0]),
    # One receive dimension: the second channel has lambda = 0.
    ("1 x 2, power 3", np.array([[0.6, 0.8j]]), 1.0, 3.0, [3.0, 0.0]),
]


@pytest.mark.parametrize("case", WATERFILLING, ids=[c[0] for c in WATERFILLING])
def test_waterfilling_precoder_against_powers_by_hand(case):
    _, H, noise_power, power, p = case
    P = sorvane.waterfilling_precoder(H, noise_power, power)
    N = H.shape[1]
    assert P.shape == (N, N) and P.dtype == np.complex128
    # The columns of P are the right singular vectors times sqrt(p_k).
    powers = np.sum(np.abs(P) ** 2, axis=0)
    assert np.allclose(powers, p, rtol=0, atol=1e-12)
    assert abs(np.trace(P @ P.conj().T).real - power) <= 1e-12 * power
    assert np.allclose(P.conj().T @ P, np.diag(p), rtol=0, atol=1e-12)
    if H.shape[0] == N and np.count_nonzero(H - np.diag(np.diag(H))) == 0:
        # On a diagonal channel the powers sit on the channels of the
        # hand-worked gains, in the order of decreasing gain.
        order = np.argsort(-np.abs(np.diag(H)), kind="stable")
        assert np.allclose(np.abs(P[order, np.arange(N)]) ** 2, p, rtol=0, atol=1e-12)


def test_waterfilling_precoder_maximises_the_gaussian_capacity():
    H = H42
    P = sorvane.waterfilling_precoder(H, 0.3, 2.0)
    best = np.log2(np.linalg.det(np.eye(4) + H @ P @ P.conj().T @ H.conj().T / 0.3).real)
    for Q in (np.eye(2), np.diag([math.sqrt(2), 0]), rng.standard_normal((2, 2)) + 1j * rng.standard_normal((2, 2))):
        Q = Q * math.sqrt(2.0 / np.sum(np.abs(Q) ** 2))
        assert np.log2(np.linalg.det(np.eye(4) + H @ Q @ Q.conj().T @ H.conj().T / 0.3).real) < best


def single_rate(g, p, c, sim_num, seed):
    return sorvane.mutual_information(np.array([[math.sqrt(g * p)]]), c.reshape(-1, 1), 1, 1, sim_num, seed=seed)


def single_mmse(g, p, c, sim_num, seed):
    return sorvane.mmse(np.array([[math.sqrt(g * p)]]), c.reshape(-1, 1), 1, 1, sim_num, seed=seed)[1][0, 0].real


def bank_rate(gains, p, c, sim_num, seed):
    total = 0.0
    for g, q in zip(gains, p):
        if q > 0:
            total = total + single_rate(g, q, c, sim_num, seed)
    return total


# gains, constellation, total power, sim_num: the example's channels, a
# power with the weak channel off and ones with both on.
MERCURY = [
    ("QPSK, power 0.5: the weak channel off", [1.0, 0.3], sorvane.qam(4), 0.5, 800),
    ("QPSK, power 2", [1.0, 0.3], sorvane.qam(4), 2.0, 800),
    ("QPSK, power 40", [1.0, 0.3], sorvane.qam(4), 40.0, 800),
    ("16-QAM, power 10", [1.0, 0.3], sorvane.qam(16), 10.0, 300),
    ("8-PSK of energy 2, three channels, power 6", [0.5, 2.0, 1.0], math.sqrt(2) * sorvane.psk(8), 6.0, 500),
]


@pytest.mark.parametrize("case", MERCURY, ids=[c[0] for c in MERCURY])
def test_mercury_waterfilling_conditions_and_its_gain(case):
    _, gains, c, total, sim_num = case
    p, r = sorvane.mercury_waterfilling(gains, c, total, sim_num=sim_num, seed=2)
    assert p.shape == (len(gains),) and p.dtype == np.float64 and np.all(p >= 0)
    assert abs(sum(p) - total) <= 1e-12 * total
    assert r == bank_rate(gains, p, c, sim_num, 2)
    v = float(np.mean(np.abs(c - np.mean(c)) ** 2))
    levels = [g * single_mmse(g, q, c, sim_num, 2) for g, q in zip(gains, p) if q > 0]
    eta = float(np.mean(levels))
    # Active: g mmse(g p) equal up to what the 1e-6 tolerance in p moves
    # them by; inactive: g v at or below the level.
    assert max(levels) - min(levels) <= 1e-5 * eta, levels
    assert all(g * v <= eta for g, q in zip(gains, p) if q == 0)
    equal = [total / len(gains)] * len(gains)
    W = sorvane.waterfilling_precoder(np.diag(np.sqrt(gains)), 1.0, total)
    gaussian = np.sum(np.abs(W) ** 2, axis=0)
    for other in (equal, gaussian):
        assert r >= bank_rate(gains, other, c, sim_num, 2) - 1e-12
    if "off" not in case[0]:
        assert r > bank_rate(gains, equal, c, sim_num, 2) + 1e-3


PRECODER_REFUSALS = [
    (dict(power=0), ValueError, "power must be greater than 0, not 0.0"),
    (dict(power=float("inf")), ValueError, "power must be finite, not inf"),
    (dict(power="2"), TypeError, "power must be a real number, not str"),
    (dict(start=np.eye(3)), ValueError, "start must be an N' x N' = 2 x 2 matrix, not 3 x 3"),
    (dict(start=np.zeros((2, 2))), ValueError, "start must not be zero"),
    (dict(start=np.array([[1, np.nan], [0, 1]])), ValueError, "start must be finite"),
    (dict(iterations=-1), ValueError, "iterations must be an integer >= 0, not -1"),
    (dict(iterations=2.5), TypeError, "iterations must be an integer, not float"),
    (dict(tolerance=-1e-3), ValueError, "tolerance must be a number >= 0, not -0.001"),
    (dict(tolerance=float("nan")), ValueError, "tolerance must be a number >= 0, not nan"),
    (dict(seed=-1), ValueError, "seed must not be negative"),
]


@pytest.mark.parametrize("options, kind, text", PRECODER_REFUSALS, ids=[r[2] for r in PRECODER_REFUSALS])
def test_precoder_refusal(options, kind, text):
    with pytest.raises(kind) as caught:
        sorvane.precoder(EXAMPLE, QPSK2, 0.5, 2, 20, **options)
    assert str(caught.value) == text


def test_precoder_refuses_a_non_finite_rate():
    with pytest.raises(ValueError, match=r"^precoder: the rate of a precoder is nan, not a finite number$"):
        with pytest.warns(RuntimeWarning):
            sorvane.precoder(EXAMPLE, QPSK2, float("nan"), 2, 20)


OTHER_REFUSALS = [
    (lambda: sorvane.waterfilling_precoder(EXAMPLE, 0, 1), ValueError, "noise_power must be greater than 0, not 0.0"),
    (lambda: sorvane.waterfilling_precoder(EXAMPLE, 1, -1), ValueError, "power must be greater than 0, not -1.0"),
    (lambda: sorvane.waterfilling_precoder(EXAMPLE * np.nan, 1, 1), ValueError, "H must be finite"),
    (lambda: sorvane.waterfilling_precoder(np.zeros((2, 2)), 1, 1), ValueError, "H is zero: no channel carries power"),
    (lambda: sorvane.mercury_waterfilling([1, 0], sorvane.qam(4), 1), ValueError,
     "gains must be a non-empty vector of finite numbers greater than 0"),
    (lambda: sorvane.mercury_waterfilling([1, 1j], sorvane.qam(4), 1), TypeError, "gains must be real, not complex"),
    (lambda: sorvane.mercury_waterfilling([1], sorvane.qam(4)[:3], 1), ValueError,
     "constellation must have 2^m points, m >= 1, not 3"),
    (lambda: sorvane.mercury_waterfilling([1], sorvane.qam(4), 0), ValueError,
     "total_power must be greater than 0, not 0.0"),
    (lambda: sorvane.mercury_waterfilling([1], sorvane.qam(4), 1, sim_num=0), ValueError,
     "sim_num must be an integer from 1 to 2^31 - 1"),
    (lambda: sorvane.mercury_waterfilling([1], sorvane.qam(4), 1, tolerance=1), ValueError,
     "tolerance must lie in (0, 1), not 1.0"),
]


@pytest.mark.parametrize("call, kind, text", OTHER_REFUSALS, ids=[r[2] for r in OTHER_REFUSALS])
def test_refusal(call, kind, text):
    with pytest.raises(kind) as caught:
        call()
    assert str(caught.value) == text
