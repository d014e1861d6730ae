"""Designing the transmitter, in Python: linear precoding of a 2 x 2
channel and mercury/waterfilling over parallel channels, for QPSK and
16-QAM.

1. H = [2 1; 1 1] (real, taken as complex), ns = 2, QPSK and 16-QAM on
   each antenna, SNR = 1/noise_power from -5 to 20 dB, trace(P P^H) = 2:
   the rate without precoding (P = I), with the Gaussian-input
   waterfilling precoder (sorvane.waterfilling_precoder) and with the
   precoder that sorvane.precoder optimises on the seeded estimate
   (seed 1). Each rate in the table is measured again on other draws
   (seed 2, more of them), so that the optimised precoder is not judged
   on the noise it was fitted to; se is the standard error of that
   measurement (10 batches). Where the precoder's gain is below the spread
   of the estimate it was fitted to (16-QAM at high SNR), it can measure
   below the identity.
2. Two parallel channels of gains 1 and 0.3, unit noise, QPSK and 16-QAM,
   total power = SNR from -5 to 20 dB: the powers of mercury/waterfilling
   (sorvane.mercury_waterfilling) with its rate, against equal power and
   the Gaussian waterfilling powers on the same draws.

Prints both tables and saves the curves as precoding_py.png in the current
folder. Run with the package installed, or from the project's root after
building:
    PYTHONPATH=build/python /usr/bin/python3 examples/precoding.py
"""

import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import sorvane  # noqa: E402

H = np.array([[2.0, 1.0], [1.0, 1.0]], dtype=complex)
SNR_DB = [-5.0, 0.0, 5.0, 10.0, 15.0, 20.0]
GAINS = [1.0, 0.3]
# name, points, draws of the optimisation, of the measurement, iterations.
ALPHABETS = [("QPSK", sorvane.qam(4), 500, 2000, 50), ("16-QAM", sorvane.qam(16), 200, 1000, 30)]


def precoding_table():
    """The rates of H with no precoder, the waterfilling one and the
    optimised one, for each alphabet against the SNR."""
    curves = {}
    print("H = [2 1; 1 1], ns = 2, trace(P P^H) = 2; rates in bits per channel use, measured on seed 2")
    print(f"{'':7s}" + "".join(f" | {name:^41s}" for name, *_ in ALPHABETS))
    print(f"{'SNR dB':>7s}" + " | {:>10s} {:>11s} {:>11s} {:>6s}".format("none", "waterfill", "optimised", "se") * 2
          + f" | {'capacity':>8s}")
    for snr in SNR_DB:
        s2 = 10 ** (-snr / 10)
        W = sorvane.waterfilling_precoder(H, s2, 2.0)
        capacity = float(np.log2(np.linalg.det(np.eye(2) + H @ W @ W.conj().T @ H.conj().T / s2).real))
        line = f"{snr:7.1f}"
        for name, points, draws, measure, iterations in ALPHABETS:
            X = sorvane.candidate_vectors(points, 2)
            P, history = sorvane.precoder(H, X, s2, 2, draws, iterations=iterations, seed=1, workers=-1)
            rates = [sorvane.mutual_information(H @ Q, X, s2, 2, measure, seed=2, workers=-1) for Q in (np.eye(2), W)]
            mi, se = sorvane.mutual_information_se(H @ P, X, s2, 2, measure, 10, seed=2, workers=-1)
            rates += [mi, se]
            # On its own draws the optimised precoder beats the start, the
            # identity, by the Armijo steps.
            assert np.all(np.diff(history) >= 0) and history[-1] >= history[0]
            assert abs(np.trace(P @ P.conj().T).real - 2.0) < 1e-12
            assert max(rates[:2]) < capacity + 0.05 and mi < capacity + 4 * se
            curves.setdefault(name, []).append(rates)
            line += " | {:10.4f} {:11.4f} {:11.4f} {:6.4f}".format(*rates)
        print(line + f" | {capacity:8.4f}")
    return curves


def bank_rate(powers, points, draws):
    """The rate of the two channels at these powers, each after seed 1, as
    mercury_waterfilling measures its own."""
    total = 0.0
    for g, p in zip(GAINS, powers):
        if p > 0:
            total += sorvane.mutual_information(np.array([[math.sqrt(g * p)]]), points.reshape(-1, 1), 1.0, 1, draws,
                                                seed=1)
    return total


def mercury_table(draws=1000):
    """Mercury/waterfilling's powers and rate on gains 1 and 0.3 against
    equal power and Gaussian waterfilling, on the same draws."""
    curves = {}
    print(f"\nTwo parallel channels, gains {GAINS[0]} and {GAINS[1]}, unit noise, total power = SNR; "
          f"{draws} draws, seed 1")
    print(f"{'':7s}" + "".join(f" | {name:^48s}" for name, *_ in ALPHABETS))
    print(f"{'SNR dB':>7s}" + " | {:>8s} {:>8s} {:>9s} {:>9s} {:>9s}".format("p1", "p2", "mercury", "equal", "gaussian")
          * 2)
    for snr in SNR_DB:
        total = 10 ** (snr / 10)
        W = sorvane.waterfilling_precoder(np.diag(np.sqrt(GAINS)), 1.0, total)
        gaussian = np.sum(np.abs(W) ** 2, axis=0)
        line = f"{snr:7.1f}"
        for name, points, *_ in ALPHABETS:
            p, rate = sorvane.mercury_waterfilling(GAINS, points, total, sim_num=draws, seed=1, workers=-1)
            equal = bank_rate([total / 2, total / 2], points, draws)
            wf = bank_rate(gaussian, points, draws)
            assert abs(sum(p) - total) <= 1e-12 * total and rate >= max(equal, wf) - 1e-12
            curves.setdefault(name, []).append((p[0], p[1], rate, equal, wf))
            line += f" | {p[0]:8.4f} {p[1]:8.4f} {rate:9.4f} {equal:9.4f} {wf:9.4f}"
        print(line)
    return curves


def main():
    precoding = precoding_table()
    mercury = mercury_table()
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 5))
    for (name, values), colour in zip(precoding.items(), "br"):
        v = np.array(values)
        for k, (label, style) in enumerate((("no precoding", ":"), ("waterfilling", "--"), ("optimised", "-"))):
            left.plot(SNR_DB, v[:, k], colour + style + "o", label=f"{name}, {label}")
    left.set_title("H = [2 1; 1 1]: the rate with a precoder")
    for (name, values), colour in zip(mercury.items(), "br"):
        v = np.array(values)
        right.plot(SNR_DB, v[:, 2], colour + "-o", label=f"{name}, mercury/waterfilling")
        right.plot(SNR_DB, v[:, 3], colour + ":", label=f"{name}, equal power")
        right.plot(SNR_DB, v[:, 4], colour + "--", label=f"{name}, Gaussian waterfilling")
    right.set_title(f"Parallel channels, gains {GAINS[0]} and {GAINS[1]}")
    for ax in (left, right):
        ax.grid(True)
        ax.set_xlabel("SNR (dB)")
        ax.set_ylabel("bits per channel use")
        ax.legend(loc="upper left", fontsize=8)
    fig.savefig("precoding_py.png", dpi=100)
    print("\nsaved precoding_py.png")


if __name__ == "__main__":
    main()
