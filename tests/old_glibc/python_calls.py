"""One call of each function of the sorvane package, each result printed as
the hexadecimal bits of its doubles, for comparing two builds line by line.
The lower bound of h = 1 with the candidates +1, -1 at noise power 1 is
1 - (1/ln 2 - 1) - log2(1 + exp(-2)), whose bits tests/octave/test_values.m
gives; it is checked here as well."""

import struct
import sys

import numpy as np

import sorvane


def bits(v):
    return struct.pack(">d", float(v)).hex()


H = np.array([[0.8 - 0.1j, -0.3 + 0.5j], [0.2 - 0.6j, 1.1 + 0.0j]])
X = sorvane.candidate_vectors(sorvane.qam(4), 2)
antipodal = sorvane.lower_bound(np.array([[1.0]]), np.array([[1.0], [-1.0]]), 1.0, 1)
print("lower_bound antipodal", bits(antipodal))
print("lower_bound", bits(sorvane.lower_bound(H, X, 0.4, 2)))
print("mutual_information", bits(sorvane.mutual_information(H, X, 0.4, 2, 200, seed=7)))
mi, se = sorvane.mutual_information_se(H, X, 0.4, 2, 200, 4, seed=7)
print("mutual_information_se", bits(mi), bits(se))
g, per_bit = sorvane.gmi(H, X, 0.4, 2, 200, seed=7)
print("gmi", bits(g), " ".join(bits(b) for b in per_bit))
k = np.arange(24)
sent = (7 * k) % 16
Y = H @ X[sent].T + 0.3 * (np.sin(1.0 + 3 * k + np.arange(2)[:, None]) + 1j * np.cos(2.0 * k - np.arange(2)[:, None]))
m = sorvane.measured_rates(Y, sent, X, 2, batches=4, s="optimise")
print("measured_rates", " ".join(bits(v) for v in (m.mi, m.gmi, m.ngmi, m.s, m.mi_se, *m.per_bit)),
      " ".join(bits(v) for v in (*m.channel.real.ravel(), *m.channel.imag.ravel(), *m.noise.real.ravel())))
if bits(antipodal) != "3fd7f2ac21860e22":
    print("FAIL: the antipodal bound is", bits(antipodal), "not 3fd7f2ac21860e22")
    sys.exit(1)
