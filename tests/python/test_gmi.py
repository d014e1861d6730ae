"""sorvane.gmi: against the Octave plug-in sorvane_gmi after the same seed,
bit for bit, the estimate and the per-bit values; the labels' refusals,
with the plug-in's texts counted from 0 (labels[i]); and BPSK, where the
GMI is the mutual information."""

import re

import numpy as np
import pytest

import sorvane
from conftest import bits, numbered_rows, octave_matrix

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
rng = np.random.default_rng(21)
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
GRAY16_2 = sorvane.candidate_vectors(sorvane.qam(16, gray=True), 2)
PSK4_2 = sorvane.candidate_vectors(sorvane.psk(4), 2)

# name, H, X, noise_power, ns, sim_num, seed, labels as the module gets
# them (None: the default ones, which Octave gets by leaving them out).
CASES = [
    ("2x2 QPSK, default labels", H2, QPSK2, 0.5, 2, 60, 1, None),
    ("2x2 QPSK, a permutation as a float list", H2, QPSK2, 0.5, 2, 60, 1,
     [float(v) for v in rng.permutation(16)]),
    # Not labels reversed: L - 1 - i complements every bit, which leaves
    # the GMI as it is.
    ("2x2 Gray 16-QAM, a permutation as an int array", H2, GRAY16_2, 0.1, 2, 12, 20261223,
     rng.permutation(256)),
    ("4 x 2, Ns = 1, T = 2, labels as a 1 x L row", H42, PSK4_2, 3.0, 1, 40, 5,
     rng.permutation(16).reshape(1, 16)),
    ("4 x 2, Ns = 1, T = 2, default labels", H42, PSK4_2, 3.0, 1, 40, 5, None),
    ("sim_num 0 gives NaN", H2, QPSK2, 0.5, 2, 0, 3, None),
    ("one candidate: 0 and no bits", H2, QPSK2[:1], 0.5, 2, 10, 3, None),
]


def _octave_vector(labels):
    return "[" + " ".join(str(int(v)) for v in np.ravel(labels)) + "]"


@pytest.fixture(scope="module")
def plug_in_bits(octave):
    """For every case: the bits of sorvane_gmi's gmi and per_bit after
    sorvane_seed, from one Octave run."""
    script = []
    for n, (_, H, X, noise_power, ns, sim_num, seed, labels) in enumerate(CASES):
        script.append(octave_matrix(f"H{n}", H, octave.folder))
        script.append(octave_matrix(f"X{n}", X, octave.folder))
        extra = "" if labels is None else ", " + _octave_vector(labels)
        script.append(f"sorvane_seed({seed}); [g, pb] = sorvane_gmi(H{n}, X{n}, {noise_power!r}, {ns}, "
                      f"{sim_num}{extra});")
        script.append(f"h = cellstr(num2hex([g, pb](:))); printf('{n}'); printf(' %s', h{{:}}); printf('\\n');")
    return numbered_rows(octave("\n".join(script)), len(CASES))


# sim_num 0 warns as the plug-in prints (test_conventions.py).
@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
@pytest.mark.parametrize("n", range(len(CASES)), ids=[c[0] for c in CASES])
def test_same_bits_as_the_plug_in(n, plug_in_bits):
    _, H, X, noise_power, ns, sim_num, seed, labels = CASES[n]
    g, per_bit = sorvane.gmi(H, X, noise_power, ns, sim_num, labels=labels, seed=seed)
    assert isinstance(per_bit, np.ndarray) and per_bit.dtype == np.float64 and per_bit.ndim == 1
    assert [bits(g)] + [bits(v) for v in per_bit] == plug_in_bits[n]


def test_bpsk_gmi_is_the_mutual_information():
    # One bit per candidate: s_i1 is candidate i's own term exp(-|n|^2),
    # so the two estimates agree term by term up to rounding.
    H = rng.standard_normal((3, 1)) + 1j * rng.standard_normal((3, 1))
    X = sorvane.psk(2).reshape(2, 1)
    g, per_bit = sorvane.gmi(H, X, 0.7, 1, 300, seed=4)
    mi = sorvane.mutual_information(H, X, 0.7, 1, 300, seed=4)
    assert per_bit.tolist() == [g]
    assert abs(g - mi) <= 1e-12
    assert 0.1 < g < 1.0


H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
L16 = np.arange(16.0)


def _with(i, v):
    labels = L16.copy()
    labels[i] = v
    return labels


# labels as the module gets them, the exception, its text (Python's
# positions, from 0), and the same labels in Octave, whose texts count from
# 1: labels(i + 1) for labels[i].
REFUSALS = [
    (1j * L16, TypeError, "labels must be real, not complex", "complex(0:15, 1)", "labels must be real"),
    (list("abcdefghijklmnop"), TypeError, "labels must be an array of numbers, not an array of <U1", "char(97:112)",
     "labels must be a full double vector"),
    (np.ones(16, dtype=bool), TypeError, "labels must be an array of numbers, not an array of bool", "true(1, 16)",
     "labels must be a full double vector"),
    ([0, 1, 2], ValueError, "labels must have one element for each of the L = 16 candidates, not 3", "[0 1 2]", None),
    (L16.reshape(4, 4), ValueError, "labels must be a vector, not a matrix", "reshape(0:15, 4, 4)", None),
    (_with(4, 2.5), ValueError, "labels must be integers: labels[4] is 2.5", "[0:3, 2.5, 5:15]", None),
    (_with(0, np.nan), ValueError, "labels must be integers: labels[0] is NaN", "[NaN, 1:15]", None),
    (_with(15, -np.inf), ValueError, "labels must be integers: labels[15] is -Inf", "[0:14, -Inf]", None),
    (_with(7, 16), ValueError, "labels must be from 0 to L - 1 = 15: labels[7] is 16", "[0:6, 16, 8:15]", None),
    (_with(0, -1), ValueError, "labels must be from 0 to L - 1 = 15: labels[0] is -1", "[-1, 1:15]", None),
    (_with(9, 2), ValueError, "labels must be distinct: labels[2] and labels[9] are both 2", "[0:8, 2, 10:15]", None),
]


@pytest.mark.parametrize("labels, kind, text, plug_in, plug_in_text", REFUSALS, ids=[r[2] for r in REFUSALS])
def test_labels_refusal(labels, kind, text, plug_in, plug_in_text):
    with pytest.raises(kind) as caught:
        sorvane.gmi(H, QPSK2, 0.5, 2, 10, labels=labels, seed=1)
    assert str(caught.value) == text


def test_the_plug_in_refuses_the_labels_with_the_same_text(octave):
    script = ["H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]); X = candidate_vectors(qam(4), 2);"]
    for n, (_, _, _, labels, _) in enumerate(REFUSALS):
        script.append(f"try\n  g = sorvane_gmi(H, X, 0.5, 2, 10, {labels});\n  printf('{n}|no error\\n');\n"
                      f"catch e\n  printf('{n}|%s\\n', e.message);\nend")
    printed = dict(line.split("|", 1) for line in octave("\n".join(script)).splitlines() if "|" in line)
    for n, (_, _, text, labels, plug_in_text) in enumerate(REFUSALS):
        one_based = re.sub(r"labels\[(\d+)\]", lambda m: f"labels({int(m.group(1)) + 1})", text)
        assert re.sub(r"^sorvane_gmi: ", "", printed[str(n)]) == (plug_in_text or one_based), labels
