"""Mutual information of a fixed 2 x 2 channel against the SNR, in Python.

For QPSK and 16-QAM on both transmit antennas (ns = 2, T = 1), sweeps the
SNR from -10 to 30 dB, computes the Monte Carlo estimate
(sorvane.mutual_information) and the closed-form lower bound
(sorvane.lower_bound) at each point, prints the table of
examples/mi_vs_snr.m and saves the curves as mi_vs_snr_py.png in the
current folder. The SNR is 1/noise_power: symbols have unit energy and the
channel is scaled to a squared Frobenius norm of Nr, so each receive
antenna sees unit signal power. Each point has its own seed, 20261223 plus
its index, so the table is the same on every run. Then times sorvane
against the same estimate written as vectorised NumPy.

Run with the package installed, or from the project's root after building:
    PYTHONPATH=build/python /usr/bin/python3 examples/mi_vs_snr.py
"""

import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import sorvane  # noqa: E402


def mi_mc_numpy(H, X, noise_power, ns, draws, rng):
    """The Monte Carlo estimate of sorvane.mutual_information as vectorised
    NumPy, with NumPy's own Gaussian generator: (mi, se) in bits per channel
    use, over `draws` noise vectors, each serving all L candidates, with the
    plug-ins' dimension rules. The sums over j are taken in log-sum-exp
    form; batches of draws keep the L x L x B arrays near 2e6 entries."""
    H = np.asarray(H, dtype=complex)
    X = np.asarray(X, dtype=complex)
    M, N = H.shape
    K = X.shape[0]
    T = N // ns
    Nr = M // T
    bits = int(np.floor(np.log(K) / np.log(2))) // N
    Np, Mp, L = ns * T, Nr * T, 2 ** (ns * T * bits)
    S = X[:L, :Np] @ (H[:Mp, :Np] / np.sqrt(noise_power)).T           # L x Mp
    D = S[:, None, :] - S[None, :, :]                                   # L x L x Mp
    D2 = np.sum(D.real**2 + D.imag**2, axis=2)                          # L x L
    Dr = -2 * D.real.reshape(L * L, Mp)
    Di = -2 * D.imag.reshape(L * L, Mp)
    batch = max(1, int(2e6 // (L * L)))
    v = np.empty(draws)
    for first in range(0, draws, batch):
        B = min(batch, draws - first)
        n = np.sqrt(0.5) * (rng.standard_normal((Mp, B)) + 1j * rng.standard_normal((Mp, B)))
        # e = -(|D_ij + n|^2 - |n|^2) = -|D_ij|^2 - 2 Re(D_ij conj(n)), in place
        e = Dr @ n.real
        e += Di @ n.imag
        e = e.reshape(L, L, B)
        e -= D2[:, :, None]
        top = e.max(axis=1)
        e -= top[:, None, :]
        np.exp(e, out=e)
        acc = np.sum(top + np.log(e.sum(axis=1)), axis=0)
        v[first:first + B] = acc / L
    R = Np * bits / T
    return R - v.mean() / (T * np.log(2)), v.std(ddof=1) / np.sqrt(draws) / (T * np.log(2))


def main():
    H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
    H = H * np.sqrt(H.shape[0] / np.linalg.norm(H, "fro") ** 2)
    ns = 2
    sim_num = 2000
    snr_db = np.arange(-10, 30.1, 2.5)
    alphabets = [("QPSK", sorvane.qam(4)), ("16-QAM", sorvane.qam(16))]

    estimate = np.zeros((snr_db.size, len(alphabets)))
    bound = np.zeros_like(estimate)
    print(f"2 x 2 channel, Ns = {ns}, {sim_num} noise draws per point\n")
    print(f"{'':8s}" + "".join(f" | {name:<28s}" for name, _ in alphabets))
    print(f"{'SNR dB':>8s}" + " | {:>9s} {:>9s} {:>8s}".format("estimate", "bound", "seconds") * len(alphabets))
    for p, snr in enumerate(snr_db):
        noise_power = 10 ** (-snr / 10)
        line = f"{snr:8.1f}"
        for a, (_, c) in enumerate(alphabets):
            X = sorvane.candidate_vectors(c, H.shape[1])
            start = time.perf_counter()
            estimate[p, a] = sorvane.mutual_information(H, X, noise_power, ns, sim_num,
                                                        seed=20261223 + p * len(alphabets) + a)
            bound[p, a] = sorvane.lower_bound(H, X, noise_power, ns)
            seconds = time.perf_counter() - start
            line += f" | {estimate[p, a]:9.4f} {bound[p, a]:9.4f} {seconds:8.3f}"
        print(line)

    fig, ax = plt.subplots(figsize=(8, 5.5))
    ax.plot(snr_db, estimate[:, 0], "b-o", label="QPSK, mutual_information")
    ax.plot(snr_db, bound[:, 0], "b--", label="QPSK, lower_bound")
    ax.plot(snr_db, estimate[:, 1], "r-s", label="16-QAM, mutual_information")
    ax.plot(snr_db, bound[:, 1], "r--", label="16-QAM, lower_bound")
    ax.grid(True)
    ax.set_xlabel("SNR (dB)")
    ax.set_ylabel("mutual information (bits per channel use)")
    ax.set_title(f"2 x 2 channel, Ns = {ns}: Monte Carlo estimate and lower bound")
    ax.legend(loc="upper left")
    fig.savefig("mi_vs_snr_py.png", dpi=100)
    print("\nsaved mi_vs_snr_py.png")

    # The same estimate in vectorised NumPy, side by side: the best of three
    # runs of each.
    X = sorvane.candidate_vectors(sorvane.qam(16), H.shape[1])
    noise_power = 10 ** (-10 / 10)
    draws = 500
    sorvane_seconds, numpy_seconds = np.inf, np.inf
    for _ in range(3):
        start = time.perf_counter()
        value = sorvane.mutual_information(H, X, noise_power, ns, draws, seed=1)
        sorvane_seconds = min(sorvane_seconds, time.perf_counter() - start)
        start = time.perf_counter()
        numpy_value, numpy_se = mi_mc_numpy(H, X, noise_power, ns, draws, np.random.default_rng(1))
        numpy_seconds = min(numpy_seconds, time.perf_counter() - start)
    L = 2 ** (ns * (H.shape[1] // ns) * (int(np.floor(np.log2(X.shape[0]))) // H.shape[1]))
    print(f"\n16-QAM at 10 dB, {draws} draws (L = {L} candidates):")
    print(f"  sorvane           {value:.4f} bits in {sorvane_seconds:.3f} s")
    print(f"  vectorised NumPy  {numpy_value:.4f} bits (standard error {numpy_se:.4f}) in {numpy_seconds:.3f} s")
    print(f"  sorvane is {numpy_seconds / sorvane_seconds:.1f} times faster")


if __name__ == "__main__":
    main()
