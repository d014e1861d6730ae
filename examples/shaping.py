"""Probabilistic shaping on the AWGN channel, in Python: uniform and
Maxwell-Boltzmann 64-QAM and 256-QAM, by the Gauss-Hermite rule.

For Gray-labelled 64-QAM and 256-QAM on one antenna (H = 1, SNR =
1/noise_power: the points have unit mean energy under every prior),
computes with sorvane.rates and quadrature = 20 the mutual information
(MI), the bit-metric rate (GMI) and the NGMI, uniform and Maxwell-
Boltzmann (p_i proportional to exp(-nu |x_i|^2), each SNR with the nu
that maximises the MI), against log2(1 + SNR); prints the table, the SNR
each needs for 4 and 5 bits and the shaping gain in dB there, saves the
curves as shaping_py.png in the current folder; then the ergodic MI and
GMI of a 2 x 2 Rayleigh channel, uniform and shaped 16-QAM on each
antenna, by Monte Carlo draws; and times one call on 64-QAM against the
same rule written as vectorised NumPy.

The rule: the noise n = x + iy with x, y the Q-point Gauss-Hermite nodes
of the weight exp(-x^2) (unit mean energy), Q^2 nodes of weight
w_a w_b / pi. A Maxwell-Boltzmann constellation is scaled to unit mean
energy under its own priors, so the SNR is the same for both.

Run with the package installed, or from the project's root after building:
    PYTHONPATH=build/python /usr/bin/python3 examples/shaping.py
"""

import math
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import sorvane  # noqa: E402

Q = 20
ONE = np.array([[1.0]])


def shaped(points, nu):
    """The Maxwell-Boltzmann priors at nu and the points scaled to unit
    mean energy under them."""
    p = sorvane.maxwell_boltzmann(points, nu)
    energy = float(np.sum(p * np.abs(points) ** 2))
    return p, points / math.sqrt(energy)


def rates_at(points, nu, snr_db, rates=("mi", "gmi")):
    p, c = shaped(points, nu)
    return sorvane.rates(ONE, c.reshape(-1, 1), 10 ** (-snr_db / 10), 1, quadrature=Q, probs=p, rates=rates,
                         workers=-1)


def best_nu(points, snr_db, steps=20):
    """The nu in [0, 4] that maximises the MI at snr_db, by golden-section
    search (the MI is unimodal in nu here; 20 steps leave an interval of
    3e-4, where the MI is flat)."""
    g = (math.sqrt(5) - 1) / 2
    a, b = 0.0, 4.0
    c, d = b - g * (b - a), a + g * (b - a)
    fc, fd = rates_at(points, c, snr_db, "mi").mi, rates_at(points, d, snr_db, "mi").mi
    for _ in range(steps):
        if fc >= fd:
            b, d, fd = d, c, fc
            c = b - g * (b - a)
            fc = rates_at(points, c, snr_db, "mi").mi
        else:
            a, c, fc = c, d, fd
            d = a + g * (b - a)
            fd = rates_at(points, d, snr_db, "mi").mi
    return (a + b) / 2


def gauss_hermite(Q):
    """The Q-point rule of the weight exp(-x^2) by Golub-Welsch, weights
    over sqrt(pi) (summing to 1)."""
    k = np.arange(1, Q)
    nodes, vectors = np.linalg.eigh(np.diag(np.sqrt(k / 2), 1) + np.diag(np.sqrt(k / 2), -1))
    return nodes, vectors[0] ** 2


def rates_numpy(S, p, labels, Q):
    """mi and gmi of sorvane.rates(ONE, S, 1, 1, quadrature=Q, probs=p,
    labels=labels) as vectorised NumPy, with the shifted log-sum-exp:
    (mi, gmi) in bits per channel use."""
    x, w = gauss_hermite(Q)
    n = (x[:, None] + 1j * x[None, :]).ravel()                      # the Q^2 nodes
    omega = (w[:, None] * w[None, :]).ravel()
    L = S.size
    m = int(round(math.log2(L)))
    keep = p > 0
    S, p, labels = S[keep], p[keep], np.asarray(labels)[keep]
    b = (labels[:, None] >> np.arange(m)[None, :]) & 1             # L x m label bits
    dr = (S.real[:, None] - S.real[None, :])[None, :, :] + n.real[:, None, None]
    di = (S.imag[:, None] - S.imag[None, :])[None, :, :] + n.imag[:, None, None]
    d = dr * dr + di * di                                           # nodes x L x L: d_ij(n_t)
    top = d.min(axis=2, keepdims=True)
    e = np.exp(-(d - top)) * p[None, None, :]
    log_all = np.log(e.sum(axis=2)) - top[:, :, 0]                  # ln sum_j p_j exp(-d_ij)
    energy = np.abs(n) ** 2
    mi = -(omega @ (log_all @ p + energy)) / math.log(2)
    # Sums over the j whose bit k is 0 and 1, for every k at once.
    ones = e @ b.astype(float)                                      # nodes x L x m
    zeros = e.sum(axis=2, keepdims=True) - ones
    agree = np.where(b[None, :, :] == 1, ones, zeros)
    log_bits = np.log(agree) - top                                  # ln sum_{j: b_k(j) = b_k(i)}
    g = np.einsum("t,tik,i->k", omega, log_bits - log_all[:, :, None], p)
    pb1 = p @ b
    h_bits = -sum(q * math.log2(q) for pair in zip(1 - pb1, pb1) for q in pair if q > 0)
    h = -float(np.sum(p * np.log2(p)))
    per_bit_sum = g.sum() / math.log(2) + h_bits
    return mi, h - h_bits + per_bit_sum


def snr_for(points, rate, shaping):
    """The SNR in dB where the MI reaches `rate` bits, by the secant method
    from the Shannon limit 10 log10(2^R - 1) and 1.5 dB above it, to 1e-4
    dB; with shaping, each SNR with its best nu."""
    def gap(snr):
        return rates_at(points, best_nu(points, snr) if shaping else 0.0, snr, "mi").mi - rate

    a = 10 * math.log10(2**rate - 1)
    b = a + 1.5
    fa, fb = gap(a), gap(b)
    while abs(b - a) > 1e-4:
        a, b, fa = b, b - fb * (b - a) / (fb - fa), fb
        fb = gap(b)
    return b


def rayleigh(realisations=20, draws=200):
    """The ergodic MI of a 2 x 2 Rayleigh channel (ns = 2), Gray 16-QAM on
    each antenna, uniform and Maxwell-Boltzmann (each antenna at the nu of
    the AWGN channel's best MI at the same SNR, product priors over the 256
    candidate vectors), and the paired gain: both on the same channels
    (rayleigh_channels(2, 2, 7)) and the same draws (seed k for channel k)."""
    points = sorvane.qam(16, gray=True)
    H = sorvane.rayleigh_channels(2, 2, 7, range(realisations))
    print(f"\n2 x 2 Rayleigh, Gray 16-QAM on each antenna, {realisations} channels of {draws} draws:")
    print(f"{'SNR dB':>7s} {'nu':>7s} {'uniform MI':>10s} {'MB MI':>8s} {'MB GMI':>8s} {'gain':>8s} {'se':>7s}")
    for snr in (0.0, 5.0, 10.0, 15.0):
        nu = best_nu(points, snr)
        q, scaled = shaped(points, nu)
        X, Xs, P = sorvane.candidate_vectors(points, 2), sorvane.candidate_vectors(scaled, 2), \
            sorvane.candidate_probs(q, 2)
        uniform, mb = [], []
        for k in range(realisations):
            kw = dict(draws=draws, seed=k, rates=("mi", "gmi"), workers=-1)
            uniform.append(sorvane.rates(H[:, :, k], X, 10 ** (-snr / 10), 2, **kw))
            mb.append(sorvane.rates(H[:, :, k], Xs, 10 ** (-snr / 10), 2, probs=P, **kw))
        gain = np.array([b.mi - a.mi for a, b in zip(uniform, mb)])
        print(f"{snr:7.1f} {nu:7.4f} {np.mean([a.mi for a in uniform]):10.4f} {np.mean([b.mi for b in mb]):8.4f} "
              f"{np.mean([b.gmi for b in mb]):8.4f} {gain.mean():8.4f} {gain.std(ddof=1) / math.sqrt(realisations):7.4f}")


def main():
    alphabets = [("64-QAM", sorvane.qam(64, gray=True)), ("256-QAM", sorvane.qam(256, gray=True))]
    snr_db = np.arange(0.0, 30.1, 3.0)
    curves = {}
    print(f"AWGN, Gray labels, Gauss-Hermite rule Q = {Q} ({Q * Q} nodes); MB: the MI-maximising nu\n")
    print(f"{'':17s}" + "".join(f" | {name + ' ' + kind:<26s}" for name, _ in alphabets
                                      for kind in ("uniform", "MB")))
    print(f"{'SNR dB':>7s} {'log2(1+S)':>9s}" + " | {:>8s} {:>8s} {:>8s}".format("MI", "GMI", "NGMI") * 4)
    for snr in snr_db:
        line = f"{snr:7.1f} {math.log2(1 + 10 ** (snr / 10)):9.4f}"
        for name, points in alphabets:
            for kind in ("uniform", "MB"):
                nu = best_nu(points, snr) if kind == "MB" else 0.0
                r = rates_at(points, nu, snr)
                curves.setdefault((name, kind), []).append((r.mi, r.gmi))
                # The GMI meets the MI to rounding where both reach log2 L.
                assert r.gmi <= r.mi + 1e-12 and r.mi < math.log2(1 + 10 ** (snr / 10))
                line += f" | {r.mi:8.4f} {r.gmi:8.4f} {r.ngmi:8.4f}"
        print(line)

    print("\nSNR (dB) for the MI to reach R bits, and the shaping gain:")
    for name, points in alphabets:
        for rate in (4, 5):
            uniform, mb = snr_for(points, rate, False), snr_for(points, rate, True)
            print(f"  {name:8s} R = {rate}: uniform {uniform:6.3f}, MB {mb:6.3f}, gain {uniform - mb:5.3f} dB")

    fig, ax = plt.subplots(figsize=(8, 5.5))
    ax.plot(snr_db, np.log2(1 + 10 ** (snr_db / 10)), "k-", label="log2(1 + SNR)")
    for (name, kind), values in curves.items():
        v = np.array(values)
        style = ("b" if name == "64-QAM" else "r") + ("--" if kind == "uniform" else "-")
        ax.plot(snr_db, v[:, 0], style + "o", label=f"{name} {kind}, MI")
        ax.plot(snr_db, v[:, 1], style, alpha=0.5, label=f"{name} {kind}, GMI")
    ax.grid(True)
    ax.set_xlabel("SNR (dB)")
    ax.set_ylabel("bits per channel use")
    ax.set_title(f"AWGN: uniform and Maxwell-Boltzmann QAM (Gauss-Hermite, Q = {Q})")
    ax.legend(loc="upper left", fontsize=8)
    fig.savefig("shaping_py.png", dpi=100)
    print("\nsaved shaping_py.png")

    rayleigh()

    # One call on MB 64-QAM at 15 dB against the same rule in NumPy, side
    # by side: the best of five runs of each, sorvane on one thread and on
    # every core.
    points = alphabets[0][1]
    p, c = shaped(points, best_nu(points, 15.0))
    noise_power = 10 ** (-15 / 10)
    print(f"\nMB 64-QAM at 15 dB, Q = {Q} ({Q * Q} nodes), the MI and GMI of one call:")
    seconds = {}
    for name, run in (("sorvane.rates, 1 thread", lambda: sorvane.rates(
                          ONE, c.reshape(-1, 1), noise_power, 1, quadrature=Q, probs=p, rates=("mi", "gmi"))),
                      ("sorvane.rates, workers=-1", lambda: sorvane.rates(
                          ONE, c.reshape(-1, 1), noise_power, 1, quadrature=Q, probs=p, rates=("mi", "gmi"),
                          workers=-1)),
                      ("vectorised NumPy", lambda: rates_numpy(c / math.sqrt(noise_power), p,
                                                               np.arange(points.size), Q))):
        best = np.inf
        for _ in range(5):
            start = time.perf_counter()
            value = run()
            best = min(best, time.perf_counter() - start)
        seconds[name] = best
        mi, gmi = (value.mi, value.gmi) if isinstance(value, sorvane.Rates) else value
        print(f"  {name:26s} MI {mi:.12f}  GMI {gmi:.12f}  in {best * 1e3:8.3f} ms")
    numpy_seconds = seconds.pop("vectorised NumPy")
    for name, t in seconds.items():
        print(f"  {name} is {numpy_seconds / t:.1f} times as fast as NumPy")

if __name__ == "__main__":
    main()
