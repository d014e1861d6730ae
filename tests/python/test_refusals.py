"""Every refusal of the module: the exception's type and text, and for the
inputs that the plug-ins refuse as well, their text."""

import re

import numpy as np
import pytest

import sorvane

H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
X = sorvane.candidate_vectors(sorvane.qam(4), 2)
mi = sorvane.mutual_information
lb = sorvane.lower_bound
se = sorvane.mutual_information_se

MC_REAL = "noise_power,Ns,and sim_num must be real"
LB_REAL = "noise_power and Ns must be real"

# The call, the exception, its text, and the same input to the plug-in in
# Octave (None where the plug-in has no such input or no such refusal).
REFUSALS = [
    (lambda: mi(H[:, :0], X, 0.5, 1, 10), ValueError, "chnl_eq must have at least one column",
     "sorvane(complex(zeros(2, 0)), X, 0.5, 1, 10)"),
    (lambda: lb(H[:, :0], X, 0.5, 1), ValueError, "chnl_eq must have at least one column",
     "sorvane_floor(complex(zeros(2, 0)), X, 0.5, 1)"),
    (lambda: mi(H, X[:0], 0.5, 2, 10), ValueError, "sym_mod_mat must have at least one row",
     "sorvane(H, complex(zeros(0, 2)), 0.5, 2, 10)"),
    (lambda: lb(H, X[:, :1], 0.5, 2), ValueError, "sym_mod_mat must have at least as many columns as chnl_eq",
     "sorvane_floor(H, X(:, 1), 0.5, 2)"),
    (lambda: mi(H, X, 0.5, 0, 10), ValueError,
     "Ns must be finite and between 1 and the number of columns of chnl_eq", "sorvane(H, X, 0.5, 0, 10)"),
    (lambda: lb(H, X, 0.5, 3), ValueError,
     "Ns must be finite and between 1 and the number of columns of chnl_eq", "sorvane_floor(H, X, 0.5, 3)"),
    (lambda: mi(H, X, 0.5, 2, -1), ValueError, "sim_num must be finite, not negative and below 2^31",
     "sorvane(H, X, 0.5, 2, -1)"),
    (lambda: mi(H, X, 0.5, 2, 2**31), ValueError, "sim_num must be finite, not negative and below 2^31",
     "sorvane(H, X, 0.5, 2, 2^31)"),
    (lambda: mi(H, X, 0.5, 2, 2**70), ValueError, "sim_num must be finite, not negative and below 2^31", None),
    (lambda: mi(H, X, 0.5, 2, np.uint64(2**64 - 1)), ValueError,
     "sim_num must be finite, not negative and below 2^31", None),
    (lambda: lb(H, X, 0.5, -2**65), ValueError,
     "Ns must be finite and between 1 and the number of columns of chnl_eq", None),
    (lambda: mi(H, X, 0.5 + 1j, 2, 10), TypeError, MC_REAL, "sorvane(H, X, complex(0.5, 1), 2, 10)"),
    (lambda: mi(H, X, 0.5, 2 + 0j, 10), TypeError, MC_REAL, "sorvane(H, X, 0.5, complex(2, 0), 10)"),
    (lambda: mi(H, X, 0.5, 2, np.complex128(10)), TypeError, MC_REAL, "sorvane(H, X, 0.5, 2, complex(10, 0))"),
    (lambda: lb(H, X, np.array([0.5j]), 2), TypeError, LB_REAL, "sorvane_floor(H, X, complex(0, 0.5), 2)"),
    (lambda: lb(H, X, [], 2), ValueError, "noise_power must not be empty", "sorvane_floor(H, X, [], 2)"),
    (lambda: mi(H, X, 0.5, [], 10), ValueError, "Ns must not be empty", "sorvane(H, X, 0.5, [], 10)"),
    (lambda: mi(H, X, 0.5, 2, np.array([], dtype=int)), ValueError, "sim_num must not be empty",
     "sorvane(H, X, 0.5, 2, [])"),
    (lambda: mi(np.ones((2, 2), dtype=bool), X, 0.5, 2, 10), TypeError, "chnl_eq must be a full double matrix",
     None),
    (lambda: lb(H, np.array([["a", "b"]]), 0.5, 2), TypeError, "sym_mod_mat must be a full double matrix",
     None),
    (lambda: lb(H, X, "0.5", 2), TypeError, "noise_power must be a full double scalar",
     "sorvane_floor(H, X, '0', 2)"),
    (lambda: lb(H, X, True, 2), TypeError, "noise_power must be a full double scalar",
     "sorvane_floor(H, X, true, 2)"),
    # The module's own: shapes and integer counts, where the plug-ins
    # would read the first element or truncate.
    (lambda: mi(H[0], X, 0.5, 1, 10), ValueError, "chnl_eq must be a 2-D array, not 1-D", None),
    (lambda: lb(H, X[None], 0.5, 2), ValueError, "sym_mod_mat must be a 2-D array, not 3-D", None),
    (lambda: lb(H, [[1, 2], [3]], 0.5, 2), TypeError, "sym_mod_mat must be a full double matrix", None),
    (lambda: lb(H, X, [0.5, 0.6], 2), ValueError, "noise_power must be a scalar, not an array", None),
    (lambda: lb(H, X, 0.5, 2.0), TypeError, "Ns must be an integer", None),
    (lambda: mi(H, X, 0.5, 2, 10.5), TypeError, "sim_num must be an integer", None),
    (lambda: mi(H, X, 0.5, 2, None), TypeError, "sim_num must be a full double scalar", None),
    (lambda: mi(H, X, 0.5, 2, 10, seed=-1), ValueError, "seed must not be negative", "sorvane_seed(-1)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=2**32), ValueError, "seed must be at most 2^32 - 1 = 4294967295",
     "sorvane_seed(2^32)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=2.5), TypeError, "seed must be an integer", "sorvane_seed(2.5)"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=7j), TypeError, "seed must be real", "sorvane_seed(complex(7, 1))"),
    (lambda: mi(H, X, 0.5, 2, 10, seed=True), TypeError, "seed must be an integer", None),
    (lambda: mi(H, X, 0.5, 2, 10, seed="7"), TypeError, "seed must be an integer", None),
    (lambda: se(H, X, 0.5, 2, 10, 1), ValueError, "batches must be an integer of at least 2",
     "sorvane_se(H, X, 0.5, 2, 10, 1)"),
    (lambda: se(H, X, 0.5, 2, 10, 2.0), ValueError, "batches must be an integer of at least 2",
     "sorvane_se(H, X, 0.5, 2, 10, 2.5)"),
    (lambda: se(H, X, 0.5, 2, 10, 3), ValueError, "batches must divide sim_num", "sorvane_se(H, X, 0.5, 2, 10, 3)"),
    (lambda: sorvane.qam(8), ValueError, "qam: M must be a square of an integer >= 2", "qam(8)"),
    (lambda: sorvane.psk(6, gray=True), ValueError, "psk: Gray order needs M a power of two", None),
    (lambda: sorvane.candidate_vectors(sorvane.qam(4), 0), ValueError, "candidate_vectors: N must be at least 1",
     None),
]


@pytest.mark.parametrize("call, kind, text, plug_in", REFUSALS, ids=[r[2] + " " + str(n) for n, r in enumerate(REFUSALS)])
def test_refusal(call, kind, text, plug_in):
    with pytest.raises(kind) as caught:
        call()
    assert str(caught.value) == text


def test_the_plug_ins_refuse_with_the_same_text(octave):
    cases = [(text, plug_in) for _, _, text, plug_in in REFUSALS if plug_in]
    script = ["H = complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1]); X = candidate_vectors(qam(4), 2);"]
    for n, (_, statement) in enumerate(cases):
        # sorvane_seed returns nothing: it is called as a statement.
        call = statement if statement.startswith("sorvane_seed") else "r = " + statement
        script.append(f"try\n  {call};\n  printf('{n}|no error\\n');\n"
                      f"catch e\n  printf('{n}|%s\\n', e.message);\nend")
    printed = dict(line.split("|", 1) for line in octave("\n".join(script)).splitlines() if "|" in line)
    for n, (text, statement) in enumerate(cases):
        # Octave puts the function's name before the plug-ins' own text.
        message = re.sub(r"^(sorvane|sorvane_floor|sorvane_seed|sorvane_se): ", "", printed[str(n)])
        assert message == text, statement


def test_kernel_failures_are_python_exceptions():
    # 2^31 - 1 draws of a candidate each would run for long: a bad noise
    # power is no refusal in the plug-ins either, and NaN comes back.
    assert np.isnan(sorvane.lower_bound(H, X, float("nan"), 2))
    assert np.isnan(sorvane.mutual_information(H, X, float("nan"), 2, 3, seed=1))
