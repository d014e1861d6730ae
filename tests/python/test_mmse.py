"""sorvane.mmse: mi with mutual_information's bits after the same seed, E
against a straightforward estimate written out here on the same noise
(bit for bit: it takes the plain order), E Hermitian and the same for every
count of workers, BPSK's E against the closed form, the refusals."""

import math

import numpy as np
import pytest

import sorvane
from sorvane import _library
from conftest import bits

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
rng = np.random.default_rng(33)
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
QAM16_2 = sorvane.candidate_vectors(sorvane.qam(16), 2)
PSK4_2 = sorvane.candidate_vectors(sorvane.psk(4), 2)
QAM64_2 = sorvane.candidate_vectors(sorvane.qam(64), 2)
BPSK = np.array([[1.0], [-1.0]])

# name, H, X, noise_power, ns, sim_num, seed.
CASES = [
    ("2x2 QPSK", H2, QPSK2, 0.5, 2, 53, 1),
    ("2x2 16-QAM at 10 dB", H2, QAM16_2, 0.1, 2, 40, 20261223),
    ("4 x 2, Ns = 1, T = 2", H42, PSK4_2, 0.4, 1, 37, 6),
    ("4 x 2, Ns = 2, T = 1, M' = 4", H42, QPSK2, 0.4, 2, 19, 8),
    ("extra columns of X, K = 15", H2, np.hstack([QAM16_2[:15], np.full((15, 1), 2 + 1j)]), 0.4, 2, 21, 11),
    ("real data", H2.real, QPSK2.real, 0.6, 2, 30, 13),
    ("high SNR: underflowed rows", 40 * H2, QPSK2, 1e-3, 2, 20, 17),
    ("2x2 64-QAM, L = 4096", H2, QAM64_2, 0.01, 2, 9, 7),
]


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_mi_has_the_bits_of_mutual_information_and_E_is_hermitian(case):
    _, H, X, noise_power, ns, sim_num, seed = case
    mi, E = sorvane.mmse(H, X, noise_power, ns, sim_num, seed=seed)
    assert bits(mi) == bits(sorvane.mutual_information(H, X, noise_power, ns, sim_num, seed=seed))
    Np = (H.shape[1] // ns) * ns
    assert isinstance(mi, float) and E.dtype == np.complex128 and E.shape == (Np, Np)
    assert np.array_equal(E, E.conj().T) and np.all(np.signbit(np.diag(E).imag) == 0)
    # A covariance: positive semidefinite, at most the energy of X's points.
    assert np.linalg.eigvalsh(E).min() > -1e-12
    assert np.isfinite(E).all()


@pytest.mark.parametrize("case", CASES[:4] + CASES[6:], ids=[c[0] for c in CASES[:4] + CASES[6:]])
def test_every_count_of_workers_gives_the_bits_of_one(case):
    _, H, X, noise_power, ns, sim_num, seed = case
    mi, E = sorvane.mmse(H, X, noise_power, ns, sim_num, seed=seed)
    for workers in (2, 3, -1):
        mi_k, E_k = sorvane.mmse(H, X, noise_power, ns, sim_num, seed=seed, workers=workers)
        assert bits(mi_k) == bits(mi)
        assert [bits(v) for v in E_k.view(np.float64).ravel()] == [bits(v) for v in E.view(np.float64).ravel()]


def noise(seed, count):
    """count samples of the kernels' noise after seed: glibc's rand() by the
    Box-Muller transform of noise/noise_source.h, each uniform a single
    precision quotient, times the double nearest sqrt(1/2)."""
    g = _library.generator(seed)
    bound = np.float32(2147483647)

    def uniform():
        return float(np.float32(_library.glibc_rand(g, 1)[0]) / bound)

    out = []
    for _ in range(count):
        u1 = uniform()
        u2 = uniform()
        while u1 == 0.0:
            u1 = uniform()
        r = math.sqrt(math.log(u1) * -2.0)
        theta = u2 * 6.28318500518798828125
        out.append(complex(r * math.cos(theta) * 0.7071067811865476, r * math.sin(theta) * 0.7071067811865476))
    return out


def straightforward_E(H, X, noise_power, sim_num, seed):
    """E = (F / sim_num) / L, F = sum_t sum_i m_it m_it^H, m_it = u_i / s_i,
    with S_i = (H / sqrt(noise_power)) x_i, w_ij = exp(-|S_i - S_j + n_t|^2),
    s_i = sum_j w_ij, u_i = sum_j w_ij (x_i - x_j), every sum from +0 in
    increasing index (T = 1, all of H and X used; rows above DBL_MIN)."""
    M, N = H.shape
    L = X.shape[0]
    sigma = math.sqrt(noise_power)
    Hn = [[complex(h.real / sigma, h.imag / sigma) for h in row] for row in H.tolist()]
    x = X.tolist()
    S = []
    for i in range(L):
        row = []
        for a in range(M):
            re = Hn[a][0].real * x[i][0].real - Hn[a][0].imag * x[i][0].imag
            im = Hn[a][0].real * x[i][0].imag + Hn[a][0].imag * x[i][0].real
            for k in range(1, N):
                re = re + (Hn[a][k].real * x[i][k].real - Hn[a][k].imag * x[i][k].imag)
                im = im + (Hn[a][k].real * x[i][k].imag + Hn[a][k].imag * x[i][k].real)
            row.append(complex(re, im))
        S.append(row)
    n_all = noise(seed, sim_num * M)
    F = [[[0.0, 0.0] for _ in range(N)] for _ in range(N)]
    for t in range(sim_num):
        n = n_all[t * M:(t + 1) * M]
        Ft = [[[0.0, 0.0] for _ in range(N)] for _ in range(N)]
        for i in range(L):
            s = 0.0
            u = [[0.0, 0.0] for _ in range(N)]
            for j in range(L):
                d = 0.0
                for a in range(M):
                    dr = (S[i][a].real - S[j][a].real) + n[a].real
                    di = (S[i][a].imag - S[j][a].imag) + n[a].imag
                    d = d + (dr * dr + di * di)
                w = math.exp(-d)
                s = s + w
                for k in range(N):
                    u[k][0] = u[k][0] + w * (x[i][k].real - x[j][k].real)
                    u[k][1] = u[k][1] + w * (x[i][k].imag - x[j][k].imag)
            assert s >= 2.2250738585072014e-308
            m = [(u[k][0] / s, u[k][1] / s) for k in range(N)]
            for a in range(N):
                for b in range(a, N):
                    # m_a conj(m_b)
                    Ft[a][b][0] = Ft[a][b][0] + (m[a][0] * m[b][0] + m[a][1] * m[b][1])
                    Ft[a][b][1] = Ft[a][b][1] + (m[a][1] * m[b][0] - m[a][0] * m[b][1])
        for a in range(N):
            for b in range(N):
                F[a][b] = [F[a][b][0] + Ft[a][b][0], F[a][b][1] + Ft[a][b][1]]
    E = np.zeros((N, N), dtype=np.complex128)
    for a in range(N):
        for b in range(a, N):
            re = (F[a][b][0] / sim_num) / L
            im = (F[a][b][1] / sim_num) / L if b > a else 0.0
            E[b, a] = complex(re, -im)
            E[a, b] = complex(re, im)
    return E


# H, X, noise_power, sim_num, seed: T = 1, rows well above DBL_MIN.
STRAIGHTFORWARD = [
    ("2x2 QPSK", H2, QPSK2, 0.5, 5, 3),
    ("3x2 8-PSK, complex", H42[:3], sorvane.candidate_vectors(sorvane.psk(8, 0.2), 2), 0.3, 3, 20261223),
    ("scalar BPSK", np.array([[0.8 - 0.3j]]), BPSK, 0.7, 9, 4),
]


@pytest.mark.parametrize("case", STRAIGHTFORWARD, ids=[c[0] for c in STRAIGHTFORWARD])
def test_E_equals_a_straightforward_estimate_on_the_same_noise(case):
    _, H, X, noise_power, sim_num, seed = case
    _, E = sorvane.mmse(H, X, noise_power, X.shape[1], sim_num, seed=seed)
    expected = straightforward_E(np.asarray(H, dtype=complex), np.asarray(X, dtype=complex), noise_power,
                                 sim_num, seed)
    assert [bits(v) for v in E.view(np.float64).ravel()] == [bits(v) for v in expected.view(np.float64).ravel()]


def bpsk_mmse(snr):
    """1 - E[tanh(snr - sqrt(snr) z)], z ~ N(0, 1), by Gauss-Hermite
    quadrature of 200 points (the integrand is entire and bounded: the
    rule's error is far below the Monte Carlo error tested against)."""
    z, w = np.polynomial.hermite_e.hermegauss(200)
    return 1.0 - float(np.sum(w * np.tanh(snr - math.sqrt(snr) * z)) / math.sqrt(2 * math.pi))


@pytest.mark.parametrize("noise_power", [4.0, 1.0, 0.25])
def test_E_of_bpsk_is_the_closed_form_within_four_standard_errors(noise_power):
    # Real BPSK in complex noise of power noise_power: the real part sees
    # the real channel of SNR 2 / noise_power, the imaginary part no signal.
    batches = [sorvane.mmse(np.array([[1.0]]), BPSK, noise_power, 1, 500, seed=s)[1] for s in range(1, 41)]
    e = np.array([E[0, 0].real for E in batches])
    assert all(E[0, 0].imag == 0 for E in batches)
    mean, se = e.mean(), e.std(ddof=1) / math.sqrt(e.size)
    expected = bpsk_mmse(2.0 / noise_power)
    assert abs(mean - expected) <= 4 * se, (mean, se, expected)
    assert se < 0.15 * expected


def test_an_array_of_noise_powers_is_a_loop_from_one_generator():
    powers = [0.5, 0.05, 2.0]
    mi, E = sorvane.mmse(H2, QAM16_2, np.array(powers), 2, 11, seed=9)
    assert mi.shape == (3,) and E.shape == (3, 2, 2)
    g = _library.generator(9)
    link = _library.link(np.ascontiguousarray(H2), np.ascontiguousarray(QAM16_2), 2.0)
    for j, p in enumerate(powers):
        link.noise_power = p
        mi_j, E_j = _library.mmse(link, 11.0, g, 1, 2)
        assert bits(mi[j]) == bits(mi_j) and np.array_equal(E[j], E_j)
    assert bits(mi[2]) == bits(sorvane.mutual_information(H2, QAM16_2, powers, 2, 11, seed=9)[2])


@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
def test_sim_num_0_gives_nan():
    mi, E = sorvane.mmse(H2, QPSK2, 0.5, 2, 0, seed=1)
    assert math.isnan(mi) and np.isnan(E.real).all()


REFUSALS = [
    (lambda: sorvane.mmse(H2[:, :0], QPSK2, 0.5, 1, 10), ValueError, "H must have at least one column"),
    (lambda: sorvane.mmse(H2, QPSK2[:, :1], 0.5, 2, 10), ValueError, "X must have at least as many columns as H"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5, 3, 10), ValueError,
     "ns must be finite and between 1 and the number of columns of H"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5, 2, -1), ValueError, "sim_num must be finite, not negative and below 2^31"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5 + 1j, 2, 10), TypeError, "noise_power must be real, not complex"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5, 2, 10.0), TypeError, "sim_num must be an integer, not float"),
    (lambda: sorvane.mmse(H2[0], QPSK2, 0.5, 2, 10), ValueError, "H must be a 2-D array, not 1-D"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5, 2, 10, seed=-1), ValueError, "seed must not be negative"),
    (lambda: sorvane.mmse(H2, QPSK2, 0.5, 2, 10, workers=0), ValueError,
     "workers must be a positive integer or -1 for all cores, not 0"),
    (lambda: sorvane.gradient(H2, QPSK2, [0.5, 0.1], 2, 10), ValueError,
     "noise_power must be one number, not a 1-D array"),
    (lambda: sorvane.gradient(H2, QPSK2, 0.5, 2, 10.0), TypeError, "sim_num must be an integer, not float"),
    (lambda: sorvane.gradient(H2, QPSK2, 0.5, 0, 10), ValueError,
     "ns must be finite and between 1 and the number of columns of H"),
]


@pytest.mark.parametrize("call, kind, text", REFUSALS, ids=[f"{n} {r[2]}" for n, r in enumerate(REFUSALS)])
def test_refusal(call, kind, text):
    with pytest.raises(kind) as caught:
        call()
    assert str(caught.value) == text
