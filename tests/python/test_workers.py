"""workers=k: every count of threads gives the plug-ins' bits after the same
seed, on a table of shapes (sim_num not a multiple of the batches of 8
draws, 0 and 1 draws, T = 2, L >= 1024 candidates where the culling engine
runs and a call has several chunks of draws) for every rate function."""

import os

import numpy as np
import pytest

import sorvane
from sorvane import _arguments
from conftest import bits, numbered_rows, octave_matrix

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
rng = np.random.default_rng(31)
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
QAM16_2 = sorvane.candidate_vectors(sorvane.qam(16), 2)
QAM64_2 = sorvane.candidate_vectors(sorvane.qam(64), 2)
PSK32_2 = sorvane.candidate_vectors(sorvane.psk(32), 2)

WORKERS = [1, 2, 3, 8]

# name, H, X, noise_power, ns, sim_num, seed, and the functions run: mi
# (mutual_information), se (mutual_information_se, with that many batches),
# gmi, lb (lower_bound).
CASES = [
    ("2x2 QPSK, 100 draws", H2, QPSK2, 0.5, 2, 100, 1, {"mi": None, "se": 4, "gmi": None, "lb": None}),
    ("2x2 16-QAM, 13 draws", H2, QAM16_2, 0.1, 2, 13, 2, {"mi": None, "gmi": None}),
    ("2x2 16-QAM, 64 draws", H2, QAM16_2, 0.3, 2, 64, 3, {"mi": None, "se": 8, "gmi": None}),
    ("sim_num 0", H2, QAM16_2, 0.1, 2, 0, 4, {"mi": None, "gmi": None}),
    ("sim_num 1", H2, QAM16_2, 0.1, 2, 1, 5, {"mi": None, "gmi": None}),
    ("4 x 2, Ns = 1, T = 2, 37 draws", H42, sorvane.candidate_vectors(sorvane.psk(4), 2), 0.4, 1, 37, 6,
     {"mi": None, "gmi": None, "lb": None}),
    ("2x2 64-QAM, L = 4096, 41 draws", H2, QAM64_2, 0.01, 2, 41, 7, {"mi": None, "lb": None}),
    ("2x2 32-PSK, L = 1024, 41 draws", H2, PSK32_2, 0.01, 2, 41, 8, {"mi": None, "gmi": None}),
]


def _values(case, workers):
    """The bits of the case's functions, in the order of its table."""
    _, H, X, noise_power, ns, sim_num, seed, run = case
    out = []
    if "mi" in run:
        out.append(bits(sorvane.mutual_information(H, X, noise_power, ns, sim_num, seed=seed, workers=workers)))
    if "se" in run:
        mi, se = sorvane.mutual_information_se(H, X, noise_power, ns, sim_num, run["se"], seed=seed, workers=workers)
        out += [bits(mi), bits(se)]
    if "gmi" in run:
        g, per_bit = sorvane.gmi(H, X, noise_power, ns, sim_num, seed=seed, workers=workers)
        out += [bits(g)] + [bits(v) for v in per_bit]
    if "lb" in run:
        out.append(bits(sorvane.lower_bound(H, X, noise_power, ns, workers=workers)))
    return out


@pytest.fixture(scope="module")
def plug_in_bits(octave):
    script = []
    for n, (_, H, X, noise_power, ns, sim_num, seed, run) in enumerate(CASES):
        script.append(octave_matrix(f"H{n}", H, octave.folder))
        script.append(octave_matrix(f"X{n}", X, octave.folder))
        args = f"H{n}, X{n}, {noise_power!r}, {ns}"
        script.append("v = [];")
        if "mi" in run:
            script.append(f"sorvane_seed({seed}); v = [v; sorvane({args}, {sim_num})];")
        if "se" in run:
            script.append(f"sorvane_seed({seed}); [m, s] = sorvane_se({args}, {sim_num}, {run['se']}); v = [v; m; s];")
        if "gmi" in run:
            script.append(f"sorvane_seed({seed}); [g, pb] = sorvane_gmi({args}, {sim_num}); v = [v; g; pb(:)];")
        if "lb" in run:
            script.append(f"v = [v; sorvane_floor({args})];")
        script.append(f"h = cellstr(num2hex(v)); printf('{n}'); printf(' %s', h{{:}}); printf('\\n');")
    return numbered_rows(octave("\n".join(script)), len(CASES))


@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
@pytest.mark.parametrize("n", range(len(CASES)), ids=[c[0] for c in CASES])
def test_every_worker_count_gives_the_bits_of_one(n):
    one = _values(CASES[n], 1)
    for k in WORKERS[1:]:
        assert _values(CASES[n], k) == one, k


@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
@pytest.mark.parametrize("n", range(len(CASES)), ids=[c[0] for c in CASES])
def test_one_worker_gives_the_plug_ins_bits(n, plug_in_bits):
    assert _values(CASES[n], 1) == plug_in_bits[n]


def test_all_cores():
    expected = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    assert _arguments.workers(-1) == expected
    assert _arguments.workers(np.int8(-1)) == expected
    case = CASES[0]
    assert _values(case, -1) == _values(case, 1)
