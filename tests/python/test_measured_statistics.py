"""sorvane.measured_rates on samples drawn here: with the true H and Sigma
an unbiased estimate of the model's MI and GMI (within four standard
errors of sorvane.rates on many draws), with both estimated from 10^5
samples within 0.01 bits; a receiver with the wrong noise variance loses
rate and s = "optimise" wins it back; phase noise (a Wiener process)
lowers the rate as its linewidth grows; a correlated Sigma is the samples
whitened by hand; and the vectorised NumPy estimator of
examples/measured_numpy.py gives the same rates within 1e-10."""

import math
import sys

import numpy as np
import pytest

import sorvane
from conftest import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "examples"))
from measured_numpy import measured_rates_numpy  # noqa: E402

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
GRAY16_2 = sorvane.candidate_vectors(sorvane.qam(16, gray=True), 2)
SNR_DB = [0.0, 8.0, 15.0]


def model_samples(n, noise_power, seed, H=H2, X=GRAY16_2, Sigma=None):
    """n samples y = H x + noise of the model, x uniform over the rows of X,
    the noise CN(0, noise_power I) or CN(0, Sigma); and the sent indices."""
    rng = np.random.default_rng(seed)
    sent = rng.integers(0, X.shape[0], n)
    w = (rng.standard_normal((H.shape[0], n)) + 1j * rng.standard_normal((H.shape[0], n))) / math.sqrt(2)
    noise = math.sqrt(noise_power) * w if Sigma is None else np.linalg.cholesky(Sigma) @ w
    return sent, H @ X[sent].T + noise


def reference(noise_power, draws=10000):
    """The model's MI and GMI with their standard errors, by sorvane.rates."""
    return sorvane.rates(H2, GRAY16_2, noise_power, 2, draws=draws, batches=20, rates=("mi", "gmi"), seed=1,
                         workers=-1)


@pytest.fixture(scope="module")
def models():
    return {snr: reference(10 ** (-snr / 10)) for snr in SNR_DB}


@pytest.mark.parametrize("snr", SNR_DB)
def test_the_true_auxiliary_channel_is_unbiased(models, snr):
    noise_power = 10 ** (-snr / 10)
    sent, Y = model_samples(20000, noise_power, seed=int(snr) + 1)
    r = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H2, noise=noise_power * np.eye(2), batches=20)
    m = models[snr]
    assert abs(r.mi - m.mi) <= 4 * math.hypot(r.mi_se, m.mi_se)
    assert abs(r.gmi - m.gmi) <= 4 * math.hypot(r.gmi_se, m.gmi_se)
    # The metric of the model itself: s = 1 is the best scaling.
    assert r.s == 1.0 and r.gmi <= r.mi


@pytest.mark.parametrize("snr", SNR_DB)
def test_the_estimated_auxiliary_channel_is_within_a_hundredth(models, snr):
    noise_power = 10 ** (-snr / 10)
    sent, Y = model_samples(100000, noise_power, seed=int(snr) + 11)
    r = sorvane.measured_rates(Y, sent, GRAY16_2, 2, batches=20)
    true = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H2, noise=noise_power * np.eye(2))
    # What estimating H and Sigma costs, on the same samples; and the
    # estimate against the model, within the spread of both.
    assert abs(r.mi - true.mi) <= 0.01 and abs(r.gmi - true.gmi) <= 0.01
    m = models[snr]
    assert abs(r.mi - m.mi) <= 4 * math.hypot(r.mi_se, m.mi_se)
    assert abs(r.gmi - m.gmi) <= 4 * math.hypot(r.gmi_se, m.gmi_se)
    assert np.abs(r.channel - H2).max() <= 0.01
    assert np.abs(r.noise - noise_power * np.eye(2)).max() <= 0.02 * noise_power
    assert r.samples == 100000


@pytest.mark.parametrize("wrong", [4.0, 0.25])
def test_a_wrong_noise_variance_loses_rate_and_s_wins_it_back(wrong):
    noise_power = 10 ** -0.8
    sent, Y = model_samples(20000, noise_power, seed=31)
    right = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H2, noise=noise_power * np.eye(2), batches=20)
    Sigma = wrong * noise_power * np.eye(2)
    mismatched = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H2, noise=Sigma)
    assert mismatched.mi < right.mi - 5 * right.mi_se and mismatched.gmi < right.gmi - 5 * right.gmi_se
    # q^s with s = wrong is the matched metric: the search finds it within
    # the spread of the samples, and a rate at least as high.
    best = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H2, noise=Sigma, s="optimise")
    assert right.mi - 1e-9 <= best.mi <= right.mi + right.mi_se
    assert abs(best.s / wrong - 1) <= 0.05
    assert abs(best.gmi - right.gmi) <= right.gmi_se


def phase_noise_samples(noise_power, linewidth, n=20000, frame=1000, seed=41):
    """Samples of H2 in frames with a Wiener phase of this linewidth (per
    symbol period) common to both receive antennas, 0 at each frame's
    start; the same draws for every linewidth."""
    rng = np.random.default_rng(seed)
    sent = rng.integers(0, GRAY16_2.shape[0], n)
    noise = math.sqrt(noise_power / 2) * (rng.standard_normal((2, n)) + 1j * rng.standard_normal((2, n)))
    phi = np.cumsum(rng.standard_normal((n // frame, frame)) * math.sqrt(2 * math.pi * linewidth), axis=1).ravel()
    return sent, np.exp(1j * phi) * (H2 @ GRAY16_2[sent].T) + noise


def test_phase_noise_lowers_the_rate_as_its_linewidth_grows(models):
    rates = []
    for linewidth in [0.0, 1e-6, 1e-5, 1e-4]:
        sent, Y = phase_noise_samples(10 ** -1.5, linewidth)
        r = sorvane.measured_rates(Y, sent, GRAY16_2, 2, s="optimise", batches=20)
        rates.append((r.mi, r.gmi))
        if linewidth == 0:
            m = models[15.0]
            assert abs(r.mi - m.mi) <= 4 * math.hypot(r.mi_se, m.mi_se)
    mi, gmi = np.array(rates).T
    assert np.all(np.diff(mi) < 0) and np.all(np.diff(gmi) < 0)
    assert mi[-1] < mi[0] - 1 and gmi[-1] < gmi[0] - 1


CORRELATED = np.array([[0.3, 0.12 - 0.08j], [0.12 + 0.08j, 0.2]])
H32 = np.array([[1.0, 0.4j], [0.3 - 0.2j, 0.8], [0.1, -0.5 + 0.1j]])
CORRELATED3 = np.array([[0.5, 0.1j, 0.05], [-0.1j, 0.4, 0.1 + 0.1j], [0.05, 0.1 - 0.1j, 0.3]])


@pytest.mark.parametrize("H, Sigma, channel_given", [(H2, CORRELATED, True), (H2, CORRELATED, False),
                                                     (H32, CORRELATED3, True), (H32, CORRELATED3, False)])
def test_a_correlated_sigma_is_the_samples_whitened_by_hand(H, Sigma, channel_given):
    sent, Y = model_samples(3000, 0.0, seed=51, H=H, Sigma=Sigma)
    C = np.linalg.cholesky(Sigma)
    Yw, Hw = np.linalg.solve(C, Y), np.linalg.solve(C, H)
    given = sorvane.measured_rates(Y, sent, GRAY16_2, 2, channel=H if channel_given else None, noise=Sigma)
    by_hand = sorvane.measured_rates(Yw, sent, GRAY16_2, 2, channel=Hw if channel_given else None,
                                     noise=np.eye(H.shape[0]))
    for name in ("mi", "gmi", "ngmi"):
        assert abs(getattr(given, name) - getattr(by_hand, name)) <= 1e-12 * abs(getattr(given, name))
    assert np.abs(given.per_bit - by_hand.per_bit).max() <= 1e-12


QAM64 = sorvane.qam(64).reshape(-1, 1)
SHAPED = sorvane.candidate_probs(sorvane.maxwell_boltzmann(sorvane.qam(16), 0.8), 2)

# name, samples (sent, Y), X, ns, options of both estimators.
AGREEMENT = [
    ("SISO 64-QAM, estimated", model_samples(4000, 0.05, 61, H=np.array([[0.8 - 0.3j]]), X=QAM64), QAM64, 1, {}),
    ("2 x 2 Gray 16-QAM, full Sigma", model_samples(3000, 0.1, 62), GRAY16_2, 2, {}),
    ("2 x 2, diagonal Sigma, s = 0.7", model_samples(3000, 0.1, 63), GRAY16_2, 2, {"noise": "diagonal", "s": 0.7}),
    ("2 x 2, scalar Sigma, shaped, labels", model_samples(3000, 0.2, 64), GRAY16_2, 2,
     {"noise": "scalar", "probs": SHAPED, "labels": np.random.default_rng(65).permutation(256)}),
    ("3 x 2, H and Sigma given", model_samples(3000, 0.0, 66, H=H32, Sigma=CORRELATED3), GRAY16_2, 2,
     {"channel": H32, "noise": CORRELATED3, "s": 1.3}),
]


@pytest.mark.parametrize("name, samples, X, ns, options", AGREEMENT, ids=[a[0] for a in AGREEMENT])
def test_the_vectorised_numpy_estimator_agrees(name, samples, X, ns, options):
    sent, Y = samples
    r = sorvane.measured_rates(Y, sent, X, ns, **options)
    ref = measured_rates_numpy(Y, sent, X, ns, **options)
    for field in ("mi", "gmi", "ngmi"):
        assert abs(getattr(r, field) - ref[field]) <= 1e-10 * abs(ref[field]), field
    assert np.abs(r.per_bit - ref["per_bit"]).max() <= 1e-10 * np.abs(ref["per_bit"]).max()
    assert np.abs(r.channel - ref["channel"]).max() <= 1e-12 * np.abs(ref["channel"]).max()
    assert np.abs(r.noise - ref["noise"]).max() <= 1e-12 * np.abs(ref["noise"]).max()
