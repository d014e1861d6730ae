"""The rates a Gaussian-metric receiver achieves on measured samples, in
Python: 16-QAM over a 2 x 2 channel with phase noise and a carrier offset.

1. H = [[0.9+0.2j, 0.3-0.4j], [-0.2+0.5j, 1.1-0.1j]], Gray 16-QAM on each
   antenna (candidate_vectors(qam(16, gray=True), 2), labels 0..255: Gray
   on each antenna), SNR = 1/noise_power = 15 dB, n = 20000 samples drawn
   here in 20 frames of 1000: symbols uniform, y_k = exp(i phi_k) H x_k +
   n_k, the phase of one local oscillator common to both receive antennas,
   recovered at the start of each frame (phi_0 = 0) and then drifting,
       phi_k = phi_{k-1} + w_k sqrt(2 pi linewidth T_s) + 2 pi f T_s,
   w_k standard normal (a Wiener process) and f T_s = 1e-5 a residual
   carrier offset (the same w_k for every linewidth, so that the curve is
   smooth). The receiver is the Gaussian auxiliary channel with H and Sigma
   estimated from the samples (least squares, the residuals' covariance),
   with the metric's scaling s = 1 and s optimised; the first row is the
   same samples without phase noise or offset, and the ideal channel's MI
   and GMI (sorvane.rates, the model itself) are the bound above them.
2. The time of sorvane.measured_rates on n = 10^6 samples of SISO 64-QAM
   at 15 dB against the same estimator written as vectorised NumPy
   (examples/measured_numpy.py), on the same samples.

Prints both tables and saves the curves as measured_py.png in the current
folder. Run with the package installed, or from the project's root after
building:
    PYTHONPATH=build/python /usr/bin/python3 examples/measured.py
"""

import math
import os
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import sorvane  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measured_numpy import measured_rates_numpy  # noqa: E402

H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
SNR_DB = 15.0
SAMPLES = 20000
FRAME = 1000
OFFSET = 1e-5                 # f T_s
LINEWIDTHS = [0.0, 1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 3e-4]   # linewidth T_s


def impaired_samples(X, noise_power, linewidth, offset, rng_seed=1):
    """The sent indices and the 2 x n samples of H with phase noise of this
    linewidth and this carrier offset (both per symbol period)."""
    rng = np.random.default_rng(rng_seed)
    sent = rng.integers(0, X.shape[0], SAMPLES)
    noise = math.sqrt(noise_power / 2) * (rng.standard_normal((2, SAMPLES)) + 1j * rng.standard_normal((2, SAMPLES)))
    w = rng.standard_normal((SAMPLES // FRAME, FRAME))
    phi = np.cumsum(w * math.sqrt(2 * math.pi * linewidth) + 2 * math.pi * offset, axis=1).ravel()
    return sent, np.exp(1j * phi) * (H @ X[sent].T) + noise


def phase_noise_table():
    """The receiver's MI and GMI against the linewidth, s = 1 and optimised."""
    X = sorvane.candidate_vectors(sorvane.qam(16, gray=True), 2)
    noise_power = 10 ** (-SNR_DB / 10)
    ideal = sorvane.rates(H, X, noise_power, 2, draws=4000, batches=20, rates=("mi", "gmi"), seed=1, workers=-1)
    print(f"H = [0.9+0.2i 0.3-0.4i; -0.2+0.5i 1.1-0.1i], Gray 16-QAM on each antenna, SNR {SNR_DB:g} dB, "
          f"{SAMPLES} samples\nin frames of {FRAME}, carrier offset f T_s = {OFFSET:g}; "
          "H and Sigma estimated from the samples")
    print(f"ideal channel (sorvane.rates, 4000 draws): MI {ideal.mi:.4f} +- {ideal.mi_se:.4f}, "
          f"GMI {ideal.gmi:.4f} +- {ideal.gmi_se:.4f}")
    print(f"{'linewidth T_s':>14s} | {'MI':>7s} {'GMI':>7s} {'NGMI':>6s} | {'MI s*':>7s} {'GMI s*':>7s} {'s*':>6s}")
    rows = []
    cases = [("none", 0.0, 0.0)] + [(f"{lw:g}", lw, OFFSET) for lw in LINEWIDTHS]
    for name, linewidth, offset in cases:
        sent, Y = impaired_samples(X, noise_power, linewidth, offset)
        r = sorvane.measured_rates(Y, sent, X, 2)
        o = sorvane.measured_rates(Y, sent, X, 2, s="optimise")
        rows.append((r.mi, r.gmi, o.mi, o.gmi))
        print(f"{name:>14s} | {r.mi:7.4f} {r.gmi:7.4f} {r.ngmi:6.4f} | {o.mi:7.4f} {o.gmi:7.4f} {o.s:6.3f}")
    return ideal, np.array(rows)


def timing_table(n=10 ** 6):
    """sorvane.measured_rates against measured_rates_numpy on SISO 64-QAM."""
    X = sorvane.qam(64).reshape(-1, 1)
    noise_power = 10 ** -1.5
    rng = np.random.default_rng(2)
    sent = rng.integers(0, 64, n)
    Y = (X[sent, 0] + math.sqrt(noise_power / 2) * (rng.standard_normal(n) + 1j * rng.standard_normal(n)))[None, :]
    times = []
    for _ in range(3):
        start = time.perf_counter()
        r = sorvane.measured_rates(Y, sent, X, 1)
        times.append(time.perf_counter() - start)
    start = time.perf_counter()
    ref = measured_rates_numpy(Y, sent, X, 1)
    numpy_time = time.perf_counter() - start
    assert abs(r.mi - ref["mi"]) <= 1e-10 * abs(ref["mi"]) and abs(r.gmi - ref["gmi"]) <= 1e-10 * abs(ref["gmi"])
    print(f"\nSISO 64-QAM, 15 dB, n = {n} samples, H and Sigma estimated (one core):")
    print(f"  sorvane.measured_rates {min(times):.3f} s (best of 3), vectorised NumPy {numpy_time:.3f} s: "
          f"{numpy_time / min(times):.1f}x; MI {r.mi:.6f} and {ref['mi']:.6f}, GMI {r.gmi:.6f} and {ref['gmi']:.6f}")


def main():
    ideal, rows = phase_noise_table()
    timing_table()
    x = np.array(LINEWIDTHS[1:])
    fig, ax = plt.subplots(figsize=(7, 5))
    ax.semilogx(x, rows[2:, 0], "b-o", label="MI, s = 1")
    ax.semilogx(x, rows[2:, 1], "r-s", label="GMI (Gray), s = 1")
    ax.semilogx(x, rows[2:, 2], "b:", label="MI, s optimised")
    ax.semilogx(x, rows[2:, 3], "r:", label="GMI, s optimised")
    ax.axhline(ideal.mi, color="b", linestyle="--", linewidth=0.8, label="MI, ideal channel")
    ax.axhline(ideal.gmi, color="r", linestyle="--", linewidth=0.8, label="GMI, ideal channel")
    ax.set_xlabel("linewidth x symbol period")
    ax.set_ylabel("bits per channel use")
    ax.set_title(f"2 x 2 16-QAM, {SNR_DB:g} dB, carrier offset {OFFSET:g}/T_s: Gaussian-metric receiver")
    ax.set_xlim(x[0], x[-1])
    ax.grid(True, which="both")
    ax.legend(loc="lower left", fontsize=8)
    fig.savefig("measured_py.png", dpi=100)
    print("\nsaved measured_py.png")


if __name__ == "__main__":
    main()
