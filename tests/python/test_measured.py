"""sorvane.measured_rates: the Measured it returns, its refusals with
Python's names (sent and the samples counted from 0), values worked out by
hand for BPSK with the channel and noise given, the leading blocks of the
channel and noise taken and returned, and exclusion as the call without
the excluded samples."""

import dataclasses
import math

import numpy as np
import pytest

import sorvane
from conftest import bits

BPSK = np.array([[1.0], [-1.0]])
QPSK = sorvane.candidate_vectors(sorvane.qam(4), 1)
Y = np.array([[0.9 + 0.8j, -1.1 - 0.6j, 0.2 + 0.9j, 0.7 - 0.7j, -0.4 - 0.8j, 1.3 + 0.5j]]) / math.sqrt(2)
SENT = [0, 3, 1, 2, 3, 0]
YB = np.array([[1 + 0.5j, -0.7]])
FIELDS = ["mi", "gmi", "per_bit", "ngmi", "channel", "noise", "s", "samples", "mi_se", "gmi_se", "ngmi_se"]


def density(s, gap):
    return 1 - math.log2(1 + math.exp(-gap * s))


def test_fields_in_order_with_and_without_batches():
    r = sorvane.measured_rates(Y, SENT, QPSK, 1)
    assert [f.name for f in dataclasses.fields(r)] == FIELDS
    assert r.per_bit.shape == (2,) and r.channel.shape == (1, 1) and r.noise.shape == (1, 1)
    assert r.channel.dtype == np.complex128 and r.noise.dtype == np.complex128
    assert r.samples == 6 and r.s == 1.0 and (r.mi_se, r.gmi_se, r.ngmi_se) == (None, None, None)
    b = sorvane.measured_rates(Y, SENT, QPSK, 1, batches=3)
    assert all(isinstance(v, float) for v in (b.mi_se, b.gmi_se, b.ngmi_se))
    assert bits(b.mi) == bits(r.mi) and [bits(v) for v in b.per_bit] == [bits(v) for v in r.per_bit]


# options, s returned, the two samples' densities (see test_measured.m).
BY_HAND = [
    ({"channel": [[1]], "noise": [[1]]}, 1.0, (density(1, 4), density(1, 2.8))),
    ({"channel": [[1]], "noise": [[1]], "s": 2}, 2.0, (density(2, 4), density(2, 2.8))),
    ({"channel": [[1]], "noise": [[0.25]], "s": 0.5}, 0.5, (density(2, 4), density(2, 2.8))),
    ({"channel": [[2]], "noise": [[4]], "s": 4}, 4.0, (density(1, 8), density(1, 5.6))),
]


@pytest.mark.parametrize("options, s, densities", BY_HAND)
def test_bpsk_by_hand(options, s, densities):
    r = sorvane.measured_rates(YB, [0, 1], BPSK, 1, batches=2, **options)
    expected = (densities[0] + densities[1]) / 2
    se = abs(densities[0] - densities[1]) / 2
    eps = np.finfo(float).eps
    for v in (r.mi, r.gmi, r.ngmi, r.per_bit[0]):
        assert abs(v - expected) <= 4 * eps
    assert abs(r.mi_se - se) <= 8 * eps and abs(r.gmi_se - se) <= 8 * eps
    assert r.s == s and r.samples == 2


def test_priors_and_estimates_by_hand():
    r = sorvane.measured_rates(YB, [0, 1], BPSK, 1, channel=[[1]], noise=[[1]], probs=[0.75, 0.25])
    expected = (-math.log2(0.75 + 0.25 * math.exp(-4)) - math.log2(0.25 + 0.75 * math.exp(-2.8))) / 2
    assert abs(r.mi - expected) <= 4 * np.finfo(float).eps
    r = sorvane.measured_rates(YB, [0, 1], BPSK, 1)
    H = (YB[0, 0] - YB[0, 1]) / 2
    sigma = (abs(YB[0, 0] - H) ** 2 + abs(YB[0, 1] + H) ** 2) / 2
    assert abs(r.channel[0, 0] - H) <= 2 * np.finfo(float).eps
    assert abs(r.noise[0, 0] - sigma) <= 4 * np.finfo(float).eps and r.noise[0, 0].imag == 0


def test_leading_blocks_taken_and_returned():
    X = sorvane.candidate_vectors(sorvane.qam(4), 2)
    H = np.array([[0.9 + 0.1j, -0.2 + 0.4j], [0.3 - 0.5j, 1.1 + 0.2j], [np.nan, 7]])
    S = np.array([[2, 0.3 - 0.4j, np.nan], [0.3 + 0.4j, 1.5, np.nan], [np.nan, np.nan, np.nan]])
    sent = np.array([0, 5, 10, 15, 2, 7, 8, 13, 1, 6, 11, 12])
    k = np.arange(12)
    Yk = H[:2] @ X[sent].T + 0.3 * (np.sin(np.vstack([k + 1, k + 2])) + 1j * np.cos(np.vstack([k + 3, k + 4])))
    Y3 = np.vstack([Yk, np.full((1, 12), np.nan)])
    r = sorvane.measured_rates(Y3, sent, X, 1, channel=H, noise=S)
    assert np.array_equal(r.channel, H[:2]) and np.array_equal(r.noise, S[:2, :2])
    assert r.per_bit.shape == (4,) and r.samples == 12


def test_exclusion_is_the_call_without_the_samples():
    Yx = np.array(Y)
    Yx[0, 2] = np.nan
    Yx[0, 4] = complex(0, np.inf)
    keep = [0, 1, 3, 5]
    for options in ({}, {"noise": "Diagonal"}, {"noise": "scalar", "channel": [[0.9]]}):
        r = sorvane.measured_rates(Yx, SENT, QPSK, 1, nonfinite="exclude", **options)
        kept = sorvane.measured_rates(Yx[:, keep], [SENT[k] for k in keep], QPSK, 1, **options)
        assert r.samples == 4 and [bits(getattr(r, f)) for f in ("mi", "gmi", "ngmi", "s")] == \
            [bits(getattr(kept, f)) for f in ("mi", "gmi", "ngmi", "s")]
        assert np.array_equal(r.channel, kept.channel) and np.array_equal(r.noise, kept.noise)


def test_labels_and_optimised_s():
    natural = sorvane.measured_rates(Y, SENT, QPSK, 1)
    swapped = sorvane.measured_rates(Y, SENT, QPSK, 1, labels=[0, 2, 1, 3])
    assert [bits(v) for v in swapped.per_bit] == [bits(v) for v in natural.per_bit[::-1]]
    o = sorvane.measured_rates(Y, SENT, QPSK, 1, noise="scalar", s="optimise")
    z = sorvane.measured_rates(Y, SENT, QPSK, 1, noise="scalar", s="Optimize")
    one = sorvane.measured_rates(Y, SENT, QPSK, 1, noise="scalar")
    assert bits(o.s) == bits(z.s) and o.s > 0 and o.mi >= one.mi
    for f in (1.1, 1 / 1.1):
        assert o.mi >= sorvane.measured_rates(Y, SENT, QPSK, 1, noise="scalar", s=o.s * f).mi


NOISE = "noise must be 'full', 'diagonal', 'scalar' or an M x M matrix (M the rows of Y)"
S_TEXT = "s must be a positive finite real scalar or 'optimise'"

REFUSED = [
    ((Y.ravel(), SENT, QPSK, 1), {}, ValueError, "Y must be a 2-D array, not 1-D"),
    ((Y, [0, 3, 1, 2, 3, 4], QPSK, 1), {}, ValueError,
     "sent must be from 0 to L - 1 = 3, the candidates: sent[5] is 4"),
    ((Y, [0, 3, -1, 2, 3, 0], QPSK, 1), {}, ValueError,
     "sent must be from 0 to L - 1 = 3, the candidates: sent[2] is -1"),
    ((Y, [0, 3, 1.5, 2, 3, 0], QPSK, 1), {}, ValueError, "sent must be integers: sent[2] is 1.5"),
    ((Y, SENT[:5], QPSK, 1), {}, ValueError,
     "sent must have one element for each of the n = 6 samples (columns of Y), not 5"),
    ((Y, [[0, 3, 1], [2, 3, 0]], QPSK, 1), {}, ValueError, "sent must be a vector, not a matrix"),
    ((Y, np.array(SENT) + 0j, QPSK, 1), {}, TypeError, "sent must be real, not complex"),
    ((Y, SENT, QPSK, 1), {"probs": [0.5, 0.5, 0, 0]}, ValueError,
     "a sent candidate must have a positive prior: sent[1] is 3, and probs[3] is 0"),
    ((np.array([[np.nan, 1]]), [0, 1], QPSK, 1), {"noise": [[1]], "channel": [[1]]}, ValueError,
     "Y must be finite in its used rows: sample 0 has a NaN or an infinite entry ('nonfinite', 'exclude' "
     "leaves such samples out)"),
    ((Y[:, :1], [0], QPSK, 1), {}, ValueError,
     "too few samples: 2 are needed to estimate the channel and the noise, and 1 is used"),
    ((Y, SENT, QPSK, 2), {}, ValueError, "ns must be finite and between 1 and the number of columns of X"),
    ((Y, SENT, QPSK, 1), {"channel": [[1, 1]]}, ValueError, "X must have at least as many columns as channel"),
    ((Y, SENT, QPSK, 1), {"channel": [[1], [1]]}, ValueError, "channel must have as many rows as Y, 1, not 2"),
    ((Y, SENT, QPSK, 1), {"channel": [[np.inf]]}, ValueError, "channel must be finite"),
    ((Y, SENT, QPSK, 1), {"noise": "fill"}, ValueError, NOISE + ", not 'fill'"),
    ((Y, SENT, QPSK, 1), {"noise": [[1, 0]]}, ValueError,
     "noise must be an M x M = 1 x 1 matrix (M the rows of Y), not 1 x 2"),
    ((np.vstack([Y, Y]), SENT, QPSK, 1), {"noise": [[1, 0.5], [0.4, 1]]}, ValueError,
     "noise must be Hermitian: each entry the conjugate of its mirror entry within 1e-12 times the largest"),
    ((Y, SENT, QPSK, 1), {"s": 0}, ValueError, S_TEXT + ", not 0"),
    ((Y, SENT, QPSK, 1), {"s": "best"}, ValueError, S_TEXT + ", not 'best'"),
    ((Y, SENT, QPSK, 1), {"s": 1j}, TypeError, "s must be real, not complex"),
    ((Y, SENT, QPSK, 1), {"batches": 7}, ValueError,
     "batches must be an integer from 2 to the number of samples used, 6, not 7"),
    ((Y, SENT, QPSK, 1), {"batches": 2.0}, TypeError, "batches must be an integer, not float"),
    ((Y, SENT, QPSK, 1), {"nonfinite": "drop"}, ValueError, "nonfinite must be 'refuse' or 'exclude', not 'drop'"),
    ((Y, SENT, QPSK, 1), {"labels": [0, 1, 2, 2]}, ValueError,
     "labels must be distinct: labels[2] and labels[3] are both 2"),
]


@pytest.mark.parametrize("args, options, error, message", REFUSED, ids=[c[3][:40] for c in REFUSED])
def test_refusals(args, options, error, message):
    with pytest.raises(error) as e:
        sorvane.measured_rates(*args, **options)
    assert str(e.value) == message
