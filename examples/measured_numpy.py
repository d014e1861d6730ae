"""The rates of measured samples under a Gaussian auxiliary channel, written
as vectorised NumPy the way a careful user writes them: the reference that
examples/measured.py times sorvane.measured_rates against, and that
tests/python/test_measured_statistics.py checks it against.

For samples y_k (the columns of the M x n array Y), sent candidates c_k
(0-based rows of X), priors p and the auxiliary channel
q(y | x) = CN(H x, Sigma), with C the lower Cholesky factor of Sigma
(Sigma = C C^H) and s the metric's scaling (q^s):

    d_kj = s |C^-1 (y_k - H x_j)|^2,
    l_k = ln sum_j p_j exp(-d_kj),   l_kb the same over the j whose label
          agrees with c_k's in bit b,
    mi = (1/(n T)) sum_k (-d_k,c_k - l_k) / ln 2,
    per_bit[b] = H(B_b) + (1/n) sum_k (l_kb - l_k) / ln 2,
    gmi = (H(p) - sum_b H(B_b) + sum_b per_bit[b]) / T,
    ngmi = 1 - (H(p) - T gmi) / m,

H(p) the entropy of the priors and H(B_b) that of label bit b, in bits.
Without a channel given, H is the least-squares estimate
Y X_s^H (X_s X_s^H)^-1 (X_s the N' x n sent candidates); Sigma is given, or
the sample covariance of the residuals (1/n) R R^H ("full"), its diagonal
("diagonal") or trace / M' times the identity ("scalar"). The logarithms
of sums are taken with the largest exponent factored out. Dimensions as the
plug-ins derive them: N the columns of X (of the channel where given),
T = N / ns, Nr = M / T, bits = floor(log2 K) / N, L = 2^(N' bits),
M' = Nr T, N' = ns T.
"""

import math

import numpy as np

# Samples at a time: the n x L distance matrix is formed in blocks of at
# most this many entries, so that memory stays small for any n.
BLOCK_ENTRIES = 1 << 22


def dimensions(M, K, N, ns):
    """T, M', N', L and the m label bits, as the plug-ins derive them."""
    T = N // ns
    Nr = M // T
    bits = int(math.floor(math.log2(K))) // N
    Np, Mp = ns * T, Nr * T
    return T, Mp, Np, 2 ** (Np * bits), Np * bits


def auxiliary_channel(Y, Xs, channel, noise):
    """H (given, or by least squares) and Sigma (given, or of the residuals
    under `noise`), from the M' x n samples Y and the N' x n sent candidates."""
    Mp, Np = Y.shape[0], Xs.shape[0]
    if channel is None:
        H = (Y @ Xs.conj().T) @ np.linalg.inv(Xs @ Xs.conj().T)
    else:
        H = np.asarray(channel, dtype=complex)[:Mp, :Np]
    if isinstance(noise, str):
        return H, noise_estimate(Y - H @ Xs, noise)
    return H, np.asarray(noise, dtype=complex)[:Mp, :Mp]


def noise_estimate(R, noise):
    """The noise covariance of the residuals R (M' x n) under the model."""
    Sigma = (R @ R.conj().T) / R.shape[1]
    if noise == "full":
        return Sigma
    if noise == "diagonal":
        return np.diag(np.diag(Sigma))
    if noise == "scalar":
        return np.trace(Sigma).real / R.shape[0] * np.eye(R.shape[0], dtype=complex)
    raise ValueError(f"noise must be full, diagonal, scalar or a matrix, not {noise!r}")


def entropy(p):
    """The entropy of the probabilities p, in bits."""
    p = p[p > 0]
    return float(-(p * np.log2(p)).sum())


def log_sum_exp(e, axis):
    top = e.max(axis=axis, keepdims=True)
    return (top + np.log(np.exp(e - top).sum(axis=axis, keepdims=True))).squeeze(axis)


def measured_rates_numpy(Y, sent, X, ns, channel=None, noise="full", probs=None, labels=None, s=1.0):
    """mi, gmi, per_bit, ngmi, H and Sigma of the samples Y (M x n) sent as
    the rows `sent` (0-based) of X, as a dict."""
    Y, X, sent = np.asarray(Y, dtype=complex), np.asarray(X, dtype=complex), np.asarray(sent, dtype=np.int64)
    N = X.shape[1] if channel is None else np.asarray(channel).shape[1]
    T, Mp, Np, L, m = dimensions(Y.shape[0], X.shape[0], N, ns)
    Y, Xu = Y[:Mp], X[:L, :Np]
    p = np.full(L, 1.0 / L) if probs is None else np.asarray(probs, dtype=float)
    label = np.arange(L) if labels is None else np.asarray(labels, dtype=np.int64)
    H, Sigma = auxiliary_channel(Y, Xu[sent].T, channel, noise)
    Ci = np.linalg.inv(np.linalg.cholesky(Sigma))
    Yw, S = Ci @ Y, Ci @ H @ Xu.T                       # M' x n, M' x L
    used = p > 0
    log_p = np.where(used, np.log(np.where(used, p, 1.0)), -np.inf)
    # bit[j, b]: bit b (the most significant first) of candidate j's label.
    bit = (label[:, None] >> np.arange(m - 1, -1, -1)[None, :]) & 1
    n = Y.shape[1]
    info = 0.0
    bit_sums = np.zeros(m)
    step = max(1, BLOCK_ENTRIES // (L * Mp))
    for first in range(0, n, step):
        y, c = Yw[:, first:first + step], sent[first:first + step]
        d = s * (np.abs(y.T[:, None, :] - S.T[None, :, :]) ** 2).sum(axis=2)   # B x L
        e = log_p[None, :] - d
        total = log_sum_exp(e, 1)
        info += float((-d[np.arange(len(c)), c] - total).sum())
        for b in range(m):
            # The sum over the candidates whose bit b is the sent one's.
            own = bit[c, b] == 1
            part = log_sum_exp(e[:, bit[:, b] == 0], 1)
            part[own] = log_sum_exp(e[own][:, bit[:, b] == 1], 1)
            bit_sums[b] += float((part - total).sum())
    bit_entropy = np.array([entropy(np.array([p[bit[:, b] == 0].sum(), p[bit[:, b] == 1].sum()]))
                            for b in range(m)])
    per_bit = bit_entropy + bit_sums / n / math.log(2)
    Hp = entropy(p)
    gmi = (Hp - bit_entropy.sum() + per_bit.sum()) / T
    return {"mi": info / n / math.log(2) / T, "gmi": gmi, "per_bit": per_bit,
            "ngmi": 1 - (Hp - T * gmi) / m if m > 0 else math.nan, "channel": H, "noise": Sigma}
