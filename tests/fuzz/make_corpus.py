#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (tests/fuzz/corpus/<plug-in>/)
in the byte layout that fuzz_entry.cpp reads: a byte for the number of
inputs and one for the number of outputs (0: the plug-in's own), then per
input a class byte (0: double, the position's own complexity), a shape byte
(4: the position's usual shape, followed by the row and column bytes of a
matrix or the log2 of a vector's length), and every real part, then every
imaginary part, as a selector byte 192 and the 8 little-endian bytes of the
double; a vector of the usual shape is a permutation, given by one swap byte
for each of its elements but the first. Run it again after a change
of that layout."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def values(xs):
    return b"".join(b"\xc0" + struct.pack("<d", x) for x in xs)


def matrix(rows, pow2=False, same_cols=False):
    """A complex matrix from its rows of (re, im) pairs, column-major."""
    m, n = len(rows), len(rows[0])
    r = (m.bit_length() - 1) if pow2 else m - 1
    c = 0 if same_cols else n - 1
    re = [rows[j][k][0] for k in range(n) for j in range(m)]
    im = [rows[j][k][1] for k in range(n) for j in range(m)]
    return bytes([0, 4, r, c]) + values(re) + values(im)


def scalar(x):
    return bytes([0, 4]) + values([x])


def call(inputs, nrhs=0, nlhs=0):
    return bytes([nrhs, nlhs]) + b"".join(inputs)


qpsk = [(1, 1), (-1, 1), (1, -1), (-1, -1)]
pairs = [[a, b] for a in qpsk for b in qpsk]
qam16 = [[(re / 3.0, im / 3.0)] for re in (-3, -1, 1, 3) for im in (-3, -1, 1, 3)]
H22 = [[(0.8, 0.1), (-0.3, 0.5)], [(0.2, -0.6), (1.1, 0.0)]]
H32 = H22 + [[(7.0, 7.0), (7.0, 7.0)]]
H11 = [[(0.9, 0.3)]]
H12 = [[(0.8, 0.1), (-0.3, 0.5)]]
nan = float("nan")

# (name, H, X, noise_power, Ns, sim_num)
problems = [
    ("mimo_qpsk", H22, pairs, 0.4, 2, 5),
    ("siso_16qam", H11, qam16, 0.1, 1, 8),
    ("two_slots", H32, pairs, 2.0, 1, 3),
    ("no_used_rows", H12, pairs, 0.4, 1, 2),
    ("nan_noise", H22, pairs, nan, 2, 0),
]
def permutation(n, swaps):
    """Labels of n candidates: the identity with element k - 1 swapped with
    element swaps[n - k] % k, for k = n down to 2."""
    assert len(swaps) == n - 1
    return bytes([0, 4, n.bit_length() - 1]) + bytes(swaps)


def option_name(n):
    """An option name: its index in fuzz_entry.cpp's option_names."""
    return bytes([["draws", "quadrature", "probs", "labels", "batches", "rates"].index(n)])


def count(x):
    """An option's count (value kind 0), brought below option_count_cap there."""
    return bytes([0]) + scalar(x)


def uniform_probs(n):
    """Priors 1/n of n = 2^k candidates, a row (value kind 2)."""
    return bytes([2, n.bit_length() - 1])


def rates_cell(names):
    """A cell of rate names (value kind 5), by their index in rate_names."""
    return bytes([5, len(names)]) + bytes(["mi", "gmi", "bound"].index(r) for r in names)


seeds = {"sorvane": {}, "sorvane_floor": {}, "sorvane_seed": {}, "sorvane_gmi": {}, "sorvane_rates": {},
         "sorvane_mmse": {}, "sorvane_measured": {}}
for name, H, X, np_, Ns, sim in problems:
    common = [matrix(H), matrix(X, pow2=True, same_cols=True), scalar(np_), scalar(Ns)]
    seeds["sorvane"][name] = call(common + [scalar(sim)])
    seeds["sorvane_floor"][name] = call(common)
    seeds["sorvane_gmi"][name] = call(common + [scalar(sim)])
    seeds["sorvane_mmse"][name] = call(common + [scalar(sim)])
# sorvane_gmi with labels: the QPSK pairs of mimo_qpsk, relabelled.
seeds["sorvane_gmi"]["labels"] = call([matrix(H22), matrix(pairs, True, True), scalar(0.4), scalar(2),
                                       scalar(5), permutation(16, list(range(15)))], nrhs=1)
# sorvane_rates: the first four inputs of each problem with the rule, and
# draws with batches, priors, labels and a cell of rates (nrhs = 4 + byte % 9).
for name_, H, X, np_, Ns, sim in problems:
    common = [matrix(H), matrix(X, pow2=True, same_cols=True), scalar(np_), scalar(Ns)]
    seeds["sorvane_rates"][name_] = call(common + [option_name("quadrature"), count(3)], nrhs=2)
qpsk_pairs = [matrix(H22), matrix(pairs, True, True), scalar(0.4), scalar(2)]
seeds["sorvane_rates"]["draws_batches_probs"] = call(
    qpsk_pairs + [option_name("draws"), count(4), option_name("batches"), count(2),
                  option_name("probs"), uniform_probs(16)], nrhs=6)
seeds["sorvane_rates"]["labels_rates"] = call(
    qpsk_pairs + [option_name("quadrature"), count(2),
                  option_name("labels"), bytes([3]) + permutation(16, list(range(15))),
                  option_name("rates"), rates_cell(["mi", "bound"])], nrhs=6)
# One-element priors or labels read as the rule's count: 39 must be capped
# as a count is (39^4 nodes otherwise).
seeds["sorvane_rates"]["count_as_priors"] = call(
    qpsk_pairs + [option_name("quadrature"), bytes([2, 112]) + values([39.0]) + bytes([0])], nrhs=2)
seeds["sorvane_rates"]["count_as_labels"] = call(
    qpsk_pairs + [option_name("quadrature"), bytes([3, 0, 2, 1, 1]) + values([39.0])], nrhs=2)
seeds["sorvane"]["four_inputs"] = call([matrix(H22), matrix(pairs, True, True), scalar(0.4), scalar(2)], nrhs=0xe4)
seeds["sorvane_floor"]["five_inputs"] = call([matrix(H22), matrix(pairs, True, True), scalar(0.4), scalar(2), scalar(1)], nrhs=0xe5)
for name, seed in [("seven", 7.0), ("largest", 4294967295.0), ("fraction", 2.5), ("nan", nan)]:
    seeds["sorvane_seed"][name] = call([scalar(seed)])
seeds["sorvane_seed"]["one_output"] = call([scalar(7.0)], nlhs=0xe1)
seeds["sorvane_mmse"]["one_output"] = call([matrix(H22), matrix(pairs, True, True), scalar(0.4), scalar(2), scalar(5)],
                                           nlhs=0xe1)


def measured_name(n):
    """A name of sorvane_measured's: its index in fuzz_entry.cpp's option_names."""
    return bytes([{"probs": 2, "labels": 3, "batches": 4, "channel": 12, "noise": 13, "s": 14, "nonfinite": 15}[n]])


def choice(t):
    """A text value (value kind 4): its index in fuzz_entry.cpp's rate_names."""
    return bytes([4, ["full", "diagonal", "Scalar", "optimise", "optimize", "exclude", "refuse"].index(t) + 8])


def sent(indices):
    """sent of the usual shape (one for each sample): one byte a value, 1 + byte % 16."""
    return bytes([0, 4]) + bytes(k - 1 for k in indices)


# sorvane_measured: Y (M x n), sent, the candidates, Ns (nrhs = 4 + byte % 9).
qpsk1 = [[(re / 2 ** 0.5, im / 2 ** 0.5)] for re in (-1, 1) for im in (-1, 1)]
Y16 = [[(0.9, 0.8), (-1.1, -0.6), (0.2, 0.9), (0.7, -0.7), (-0.4, -0.8), (1.3, 0.5)]]
siso = [matrix(Y16), sent([1, 4, 2, 3, 4, 1]), matrix(qpsk1, pow2=True, same_cols=True), scalar(1)]
seeds["sorvane_measured"]["siso_qpsk"] = call(siso)
seeds["sorvane_measured"]["diagonal_optimised"] = call(
    siso + [measured_name("noise"), choice("diagonal"), measured_name("s"), choice("optimise")], nrhs=4)
seeds["sorvane_measured"]["channel_scalar_exclude_batches"] = call(
    [matrix(Y16[:1] + [[(nan, 0.0)] + Y16[0][1:]]), sent([1, 4, 2, 3, 4, 1]),
     matrix(qpsk1, pow2=True, same_cols=True), scalar(1),
     measured_name("channel"), bytes([8]) + matrix([[(0.9, 0.1)], [(0.2, 0.0)]]),
     measured_name("noise"), choice("Scalar"), measured_name("nonfinite"), choice("exclude"),
     measured_name("batches"), count(2)], nrhs=8)
Y26 = [[(0.8 * a + 0.1, 0.2) for a in (1, -1, 1, -1, 1, -1, 1)], [(0.3 * a, -0.4 * a) for a in (1, 1, -1, -1, 1, 1, -1)]]
seeds["sorvane_measured"]["mimo_qpsk_full"] = call([matrix(Y26), sent([1, 6, 11, 16, 3, 8, 9]),
                                                    matrix(pairs, pow2=True), scalar(2)])

for plugin, files in seeds.items():
    folder = os.path.join(here, "corpus", plugin)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
