"""Every refusal of the module: the exception's type and text (Python's
names: H, X, ns, labels[i] from 0; a TypeError for a wrong type, a
ValueError for a wrong value), and for the inputs that the plug-ins refuse
as well, their text with the MEX names."""

import re
from decimal import Decimal

import numpy as np
import pytest

import sorvane

H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
X = sorvane.candidate_vectors(sorvane.qam(4), 2)
mi = sorvane.mutual_information
lb = sorvane.lower_bound
se = sorvane.mutual_information_se

# The texts of the plug-ins where they refuse a type that the module names
# for each argument.
MC_REAL = "noise_power,Ns,and sim_num must be real"
LB_REAL = "noise_power and Ns must be real"
FULL_SCALAR = "noise_power must be a full double scalar"
NS_RANGE = "ns must be finite and between 1 and the number of columns of H"
SIM_NUM_RANGE = "sim_num must be finite, not negative and below 2^31"
WORKERS = "workers must be a positive integer or -1 for all cores, not "

# The call, the exception, its text, and the same input to the plug-in in
# Octave: None where the plug-in has no such input or no such refusal; a
# statement where the plug-in's text is the module's with the MEX names
# (chnl_eq, sym_mod_mat, Ns, labels(i) from 1); a statement and the
# plug-in's own text where the module names the argument and its type.
REFUSALS = [
    (lambda: mi(H[:, :0], X, 0.5, 1, 10), ValueError, "H must have at least one column",
     "sorvane(complex(zeros(2, 0)), X, 0.5, 1, 10)"),
    (lambda: lb(H[:, :0], X, 0.5, 1), ValueError, "H must have at least one column",
     "sorvane_floor(complex(zeros(2, 0)), X, 0.5, 1)"),
    (lambda: mi(H, X[:0], 0.5, 2, 10), ValueError, "X must have at least one row",
     "sorvane(H, complex(zeros(0, 2)), 0.5, 2, 10)"),
    (lambda: lb(H, X[:, :1], 0.5, 2), ValueError, "X must have at least as many columns as H",
     "sorvane_floor(H, X(:, 1), 0.5, 2)"),
    (lambda: mi(H, X, 0.5, 0, 10), ValueError, NS_RANGE, "sorvane(H, X, 0.5, 0, 10)"),
    (lambda: lb(H, X, 0.5, 3), ValueError, NS_RANGE, "sorvane_floor(H, X, 0.5, 3)"),
    (lambda: mi(H, X, 0.5, 2, -1), ValueError, SIM_NUM_RANGE, "sorvane(H, X, 0.5, 2, -1)"),
    (lambda: mi(H, X, 0.5, 2, 2**31), ValueError, SIM_NUM_RANGE, "sorvane(H, X, 0.5, 2, 2^31)"),
    (lambda: mi(H, X, 0.5, 2, 2**70), ValueError, SIM_NUM_RANGE, None),
    (lambda: mi(H, X, 0.5, 2, 10**400), ValueError, SIM_NUM_RANGE, None),
    (lambda: mi(H, X, 0.5, 2, np.uint64(2**64 - 1)), ValueError, SIM_NUM_RANGE, None),
    (lambda: lb(H, X, 0.5, -2**65), ValueError, NS_RANGE, None),
    (lambda: lb(H, X, 0.5, 2**70), ValueError, NS_RANGE, None),
    (lambda: mi(H, X, 0.5, -10**400, 10), ValueError, NS_RANGE, None),
    (lambda: mi(H, X, 0.5 + 1j, 2, 10), TypeError, "noise_power must be real, not complex",
     ("sorvane(H, X, complex(0.5, 1), 2, 10)", MC_REAL)),
    (lambda: mi(H, X, 0.5, 2 + 0j, 10), TypeError, "ns must be real, not complex",
     ("sorvane(H, X, 0.5, complex(2, 0), 10)", MC_REAL)),
    (lambda: mi(H, X, 0.5, 2, np.complex128(10)), TypeError, "sim_num must be real, not complex",
     ("sorvane(H, X, 0.5, 2, complex(10, 0))", MC_REAL)),
    (lambda: lb(H, X, np.array([0.5j]), 2), TypeError, "noise_power must be real, not complex",
     ("sorvane_floor(H, X, complex(0, 0.5), 2)", LB_REAL)),
    (lambda: lb(H, X, [], 2), ValueError, "noise_power must not be empty", "sorvane_floor(H, X, [], 2)"),
    (lambda: mi(H, X, 0.5, [], 10), ValueError, "ns must not be empty", "sorvane(H, X, 0.5, [], 10)"),
    (lambda: mi(H, X, 0.5, 2, np.array([], dtype=int)), ValueError, "sim_num must not be empty",
     "sorvane(H, X, 0.5, 2, [])"),
    (lambda: mi(np.ones((2, 2), dtype=bool), X, 0.5, 2, 10), TypeError,
     "H must be an array of numbers, not an array of bool", None),
    (lambda: lb(H, np.array([["a", "b"]]), 0.5, 2), TypeError, "X must be an array of numbers, not an array of <U1",
     None),
    (lambda: lb(None, X, 0.5, 2), TypeError, "H must be an array of numbers, not NoneType", None),
    (lambda: lb(H, X, "0.5", 2), TypeError, "noise_power must be a real number, not str",
     ("sorvane_floor(H, X, '0', 2)", FULL_SCALAR)),
    (lambda: lb(H, X, True, 2), TypeError, "noise_power must be a real number, not bool",
     ("sorvane_floor(H, X, true, 2)", FULL_SCALAR)),
    (lambda: lb(H, X, None, 2), TypeError, "noise_power must be a real number, not NoneType", None),
    (lambda: lb(H, X, 10**400, 2), ValueError, "noise_power must be within the range of a double", None),
    # The module's own: shapes and integer counts, where the plug-ins
    # would read the first element or truncate.
    (lambda: mi(H[0], X, 0.5, 1, 10), ValueError, "H must be a 2-D array, not 1-D", None),
    (lambda: lb(H, X[None], 0.5, 2), ValueError, "X must be a 2-D array, not 3-D", None),
    (lambda: lb(H, [[1, 2], [3]], 0.5, 2), TypeError, "X must be an array of numbers", None),
    (lambda: lb(H, X, [[0.5, 0.6]], 2), ValueError, "noise_power must be a number or a 1-D array, not 2-D", None),
    (lambda: lb(H, X, ["0.5"], 2), TypeError, "noise_power must be a real number or a 1-D array of them, not of <U3",
     None),
    (lambda: lb(H, X, 0.5, 2.0), TypeError, "ns must be an integer, not float", None),
    (lambda: lb(H, X, 0.5, [2, 2]), ValueError, "ns must be one integer, not an array of 2", None),
    (lambda: mi(H, X, 0.5, 2, 10.5), TypeError, "sim_num must be an integer, not float", None),
    (lambda: mi(H, X, 0.5, 2, Decimal(10)), TypeError, "sim_num must be an integer, not Decimal", None),
    (lambda: mi(H, X, 0.5, 2, None), TypeError, "sim_num must be an integer, not NoneType", None),
    (lambda: mi(H, X, 0.5, 2, [10.0]), TypeError, "sim_num must be an integer, not an array of float64", None),
    (lambda: mi(H, X, 0.5, 2, 10, seed=-1), ValueError, "seed must not be negative", "sorvane_seed(-1)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=2**32), ValueError, "seed must be at most 2^32 - 1 = 4294967295",
     "sorvane_seed(2^32)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=2.5), TypeError, "seed must be an integer", "sorvane_seed(2.5)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=7j), TypeError, "seed must be real", "sorvane_seed(complex(7, 1))"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=True), TypeError, "seed must be an integer", None),
    (lambda: mi(H, X, 0.5, 2, 10, seed="7"), TypeError, "seed must be an integer", None),
    (lambda: se(H, X, 0.5, 2, 10, 1), ValueError, "batches must be an integer of at least 2",
     "sorvane_se(H, X, 0.5, 2, 10, 1)"),
    (lambda: se(H, X, 0.5, 2, 10, 2.0), TypeError, "batches must be an integer, not float",
     ("sorvane_se(H, X, 0.5, 2, 10, 2.5)", "batches must be an integer of at least 2")),
    (lambda: se(H, X, 0.5, 2, 10, 3), ValueError, "batches must divide sim_num", "sorvane_se(H, X, 0.5, 2, 10, 3)"),
    # sim_num's range before the batches: none of these divides by 3 but -3.
    (lambda: se(H, X, 0.5, 2, 2**31, 3), ValueError, SIM_NUM_RANGE, None),
    (lambda: se(H, X, 0.5, 2, 2**70, 3), ValueError, SIM_NUM_RANGE, None),
    (lambda: se(H, X, 0.5, 2, -3, 3), ValueError, SIM_NUM_RANGE, None),
    (lambda: se(H, X, 0.5, 2, -3, 2), ValueError, SIM_NUM_RANGE,
     ("sorvane_se(H, X, 0.5, 2, -3, 2)", "sim_num must be a finite, non-negative integer (a real double scalar)")),
    # H, X and ns before sim_num, as a call checks them.
    (lambda: se(H, X, 0.5, 3, 2**31, 3), ValueError, NS_RANGE, None),
    (lambda: mi(H, X, 0.5, 2, 10, workers=0), ValueError, WORKERS + "0", None),
    (lambda: lb(H, X, 0.5, 2, workers=-2), ValueError, WORKERS + "-2", None),
    (lambda: se(H, X, 0.5, 2, 10, 2, workers=-3), ValueError, WORKERS + "-3", None),
    (lambda: sorvane.gmi(H, X, 0.5, 2, 10, workers=0), ValueError, WORKERS + "0", None),
    (lambda: mi(H, X, 0.5, 2, 10, workers=2**31), ValueError, "workers must be below 2^31", None),
    (lambda: mi(H, X, 0.5, 2, 10, workers=2.0), TypeError, "workers must be an integer, not float", None),
    (lambda: mi(H, X, 0.5, 2, 10, workers=True), TypeError, "workers must be an integer, not bool", None),
    (lambda: mi(H, X, 0.5, 2, 10, workers="4"), TypeError, "workers must be an integer, not str", None),
    (lambda: sorvane.qam(8), ValueError, "qam: M must be a square of an integer >= 2", "qam(8)"),
    (lambda: sorvane.qam(36, True), ValueError, "qam: a Gray labelling needs sqrt(M) to be a power of two",
     "qam(36, 'gray')"),
    (lambda: sorvane.qam(16.0), TypeError, "qam: M must be an integer, not float", None),
    (lambda: sorvane.qam(16, "gray"), TypeError, "qam: gray must be True or False, not str", None),
    (lambda: sorvane.psk(6, gray=True), ValueError, "psk: Gray order needs M a power of two", None),
    (lambda: sorvane.psk(8, "0"), TypeError, "psk: phase must be a real number, not str", None),
    (lambda: sorvane.psk(8, 0.0, 1), TypeError, "psk: gray must be True or False, not int", None),
    (lambda: sorvane.candidate_vectors(sorvane.qam(4), 0), ValueError, "candidate_vectors: N must be at least 1",
     None),
    (lambda: sorvane.candidate_vectors(sorvane.qam(4), 2.0), TypeError,
     "candidate_vectors: N must be an integer, not float", None),
    (lambda: sorvane.candidate_vectors(None, 2), TypeError,
     "candidate_vectors: c must be an array of numbers, not NoneType", None),
    (lambda: sorvane.candidate_vectors(["a", "b"], 2), TypeError,
     "candidate_vectors: c must be an array of numbers, not an array of <U1", None),
]


@pytest.mark.parametrize("call, kind, text, plug_in", REFUSALS, ids=[r[2] + " " + str(n) for n, r in enumerate(REFUSALS)])
def test_refusal(call, kind, text, plug_in):
    with pytest.raises(kind) as caught:
        call()
    assert str(caught.value) == text


def mex_names(text):
    """A plug-in's text with the module's names: H, X, ns, labels[i] from 0."""
    for mex, python in (("chnl_eq", "H"), ("sym_mod_mat", "X"), ("Ns", "ns")):
        text = re.sub(rf"\b{mex}\b", python, text)
    return re.sub(r"labels\((\d+)\)", lambda m: f"labels[{int(m.group(1)) - 1}]", text)


def test_the_plug_ins_refuse_with_the_same_text(octave):
    cases = []
    for _, _, text, plug_in in REFUSALS:
        if isinstance(plug_in, tuple):
            cases.append((plug_in[1], plug_in[0], False))
        elif plug_in:
            cases.append((text, plug_in, True))
    script = ["H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]); X = candidate_vectors(qam(4), 2);"]
    for n, (_, statement, _) in enumerate(cases):
        # sorvane_seed returns nothing: it is called as a statement.
        call = statement if statement.startswith("sorvane_seed") else "r = " + statement
        script.append(f"try\n  {call};\n  printf('{n}|no error\\n');\n"
                      f"catch e\n  printf('{n}|%s\\n', e.message);\nend")
    printed = dict(line.split("|", 1) for line in octave("\n".join(script)).splitlines() if "|" in line)
    for n, (text, statement, renamed) in enumerate(cases):
        # Octave puts the function's name before the plug-ins' own text.
        message = re.sub(r"^(sorvane|sorvane_floor|sorvane_seed|sorvane_se): ", "", printed[str(n)])
        assert (mex_names(message) if renamed else message) == text, statement


def test_kernel_failures_are_python_exceptions():
    # 2^31 - 1 draws of a candidate each would run for long: a bad noise
    # power is no refusal in the plug-ins either, and NaN comes back.
    assert np.isnan(sorvane.lower_bound(H, X, float("nan"), 2))
    with pytest.warns(RuntimeWarning, match="Nan occours"):
        assert np.isnan(sorvane.mutual_information(H, X, float("nan"), 2, 3, seed=1))
