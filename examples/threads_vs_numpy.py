"""sorvane on several cores against the same estimate written in NumPy.

The estimate of the mutual information with sim_num noise draws, each
serving all L candidates, in its GEMM form: for a batch of draws, the
distances of every received point S_i + n_t to every S_j come from one
matrix product, |S_i + n_t|^2 + |S_j|^2 - 2 Re((S_i + n_t) S_j^H), and the
log-sum-exp of each row. NumPy's BLAS gets the same cores as sorvane's
workers (threadpoolctl where it is installed, Debian's python3-threadpoolctl;
otherwise set OPENBLAS_NUM_THREADS or OMP_NUM_THREADS before starting).

    python3 examples/threads_vs_numpy.py [workers ...]

prints, for 2 x 2 16-QAM and 4 x 4 QPSK at -5, 10 and 30 dB and each count
of workers (default 1, 4 and 8), the seconds per 1000 draws of each, their
ratio, and sorvane's speed-up over the first count. Both estimates agree
within their standard errors (the draws differ); sorvane's bits are the same
for every count of workers."""

import math
import sys
import time

import numpy as np

import sorvane

try:
    from threadpoolctl import threadpool_limits
except ImportError:
    threadpool_limits = None


def gemm_estimate(H, X, noise_power, sim_num, rng, batch=16):
    """The estimate R - (1/(T ln 2)) mean_t [ |n_t|^2 + (1/L) sum_i ln sum_j exp(-d_ij) ], T = 1."""
    S = X @ H.T / math.sqrt(noise_power)          # L x M', row i = H x_i / sqrt(noise_power)
    L, Mp = S.shape
    S_norms = np.sum(S.real**2 + S.imag**2, axis=1)
    total = 0.0
    for t0 in range(0, sim_num, batch):
        B = min(batch, sim_num - t0)
        n = (rng.standard_normal((B, 1, Mp)) + 1j * rng.standard_normal((B, 1, Mp))) * math.sqrt(0.5)
        Y = (S[None, :, :] + n).reshape(B * L, Mp)
        d = np.sum(Y.real**2 + Y.imag**2, axis=1)[:, None] + S_norms[None, :] - 2.0 * (Y @ S.conj().T).real
        np.maximum(d, 0.0, out=d)
        d_min = d.min(axis=1)
        logs = np.log(np.exp(-(d - d_min[:, None])).sum(axis=1)) - d_min
        energy = np.sum(n.real**2 + n.imag**2, axis=(1, 2))
        total += energy.sum() + logs.reshape(B, L).sum(axis=1).sum() / L
    return math.log2(L) - total / sim_num / math.log(2.0)


def timed(f):
    start = time.perf_counter()
    value = f()
    return value, time.perf_counter() - start


def main(worker_counts):
    cases = [("2 x 2 16-QAM", 2, sorvane.qam(16)), ("4 x 4 QPSK", 4, sorvane.qam(4))]
    rng = np.random.default_rng(7)
    print(f"{'link':14} {'SNR':>5} {'workers':>7} {'sorvane s/1000':>15} {'speed-up':>8} {'NumPy s/1000':>13}"
          f" {'ratio':>6} {'sorvane MI':>11} {'NumPy MI':>9}")
    for name, n, alphabet in cases:
        H = (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))) * math.sqrt(0.5)
        X = sorvane.candidate_vectors(alphabet, n)
        for snr in (-5.0, 10.0, 30.0):
            noise_power = 10.0 ** (-snr / 10.0)
            first = None
            for k in worker_counts:
                draws = 4000 * k
                mi, t_ours = timed(lambda: sorvane.mutual_information(H, X, noise_power, n, draws, seed=1, workers=k))
                numpy_draws = 200 * k
                if threadpool_limits is not None:
                    with threadpool_limits(limits=k):
                        ref, t_np = timed(lambda: gemm_estimate(H, X, noise_power, numpy_draws, rng))
                else:
                    ref, t_np = timed(lambda: gemm_estimate(H, X, noise_power, numpy_draws, rng))
                ours = t_ours / draws * 1000
                theirs = t_np / numpy_draws * 1000
                first = ours if first is None else first
                print(f"{name:14} {snr:5.0f} {k:7d} {ours:15.4f} {first / ours:8.2f} {theirs:13.4f}"
                      f" {theirs / ours:6.1f} {mi:11.4f} {ref:9.4f}")


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [1, 4, 8])
