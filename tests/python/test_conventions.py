"""Python's conventions in the package: scalars of any type that float() or
operator.index() takes, gray positional, the kernels' lines as
RuntimeWarnings (the plug-in's lines in Octave, nothing on stdout), the
library's codes as exceptions, and a clear ImportError without NumPy."""

import os
import signal
import subprocess
import sys
import warnings
from decimal import Decimal
from fractions import Fraction

import numpy as np
import pytest

import sorvane
from sorvane import _library
from conftest import bits, octave_matrix

H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
X = sorvane.candidate_vectors(sorvane.qam(16), 2)
BASE = dict(noise_power=0.5, ns=2, sim_num=40, batches=4, seed=5, workers=2)


def _all(a):
    """The bits of every function's result with the arguments a."""
    p, ns, n, seed, k = a["noise_power"], a["ns"], a["sim_num"], a["seed"], a["workers"]
    mi = sorvane.mutual_information(H, X, p, ns, n, seed=seed, workers=k)
    m, s = sorvane.mutual_information_se(H, X, p, ns, n, a["batches"], seed=seed, workers=k)
    g, per_bit = sorvane.gmi(H, X, p, ns, n, seed=seed, workers=k)
    lb = sorvane.lower_bound(H, X, p, ns, workers=k)
    return [bits(v) for v in (mi, m, s, g, *per_bit, lb)]


# An argument and values that stand for BASE's value of it.
SAME_VALUES = [
    ("noise_power", [Decimal("0.5"), Fraction(1, 2), np.float32(0.5), np.float16(0.5), np.array(0.5), np.int8(1) / 2]),
    ("ns", [np.int64(2), np.uint8(2), np.array(2), np.array([2]), [2]]),
    ("sim_num", [np.int32(40), np.uint64(40), np.array([40], dtype=np.int16)]),
    ("batches", [np.int16(4), np.array(4)]),
    ("seed", [np.uint32(5), np.int64(5)]),
    ("workers", [np.int8(2), np.uint64(2)]),
]


@pytest.mark.parametrize("name, values", SAME_VALUES, ids=[s[0] for s in SAME_VALUES])
def test_scalars_of_any_numeric_type(name, values):
    expected = _all(BASE)
    for v in values:
        assert _all(dict(BASE, **{name: v})) == expected, repr(v)


def test_integers_beyond_a_double_and_exact_fractions():
    # 2**70 is a double exactly, Fraction(1, 3) rounds as float() rounds it.
    for big in (2**70, Fraction(1, 3), Decimal("0.1")):
        assert bits(sorvane.lower_bound(H, X, big, 2)) == bits(sorvane.lower_bound(H, X, float(big), 2))


def test_gray_positional_or_keyword():
    assert np.array_equal(sorvane.qam(16, True), sorvane.qam(16, gray=True))
    assert not np.array_equal(sorvane.qam(16, True), sorvane.qam(16))
    assert np.array_equal(sorvane.psk(8, 0.25, True), sorvane.psk(8, 0.25, gray=True))


# Calls whose mean is NaN, and the same call in Octave: the lines the
# plug-in prints are the package's warnings.
NAN_CALLS = [
    (lambda: sorvane.mutual_information(H, X, 0.5, 2, 0, seed=1), "sorvane(H, X, 0.5, 2, 0)"),
    (lambda: sorvane.gmi(H, X, 0.5, 2, 0, seed=1), "sorvane_gmi(H, X, 0.5, 2, 0)"),
    (lambda: sorvane.mutual_information(H, X, float("nan"), 2, 3, seed=1), "sorvane(H, X, NaN, 2, 3)"),
]


def _warned(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call()
    return caught


def test_the_kernels_lines_are_warnings_of_the_plug_ins_lines(octave, capfd):
    script = [octave_matrix("H", H, octave.folder), octave_matrix("X", X, octave.folder)]
    for n, (_, statement) in enumerate(NAN_CALLS):
        script.append(f"printf('call {n}\\n'); r = {statement};")
    printed = octave("\n".join(script)).split("call ")[1:]
    assert len(printed) == len(NAN_CALLS)
    capfd.readouterr()
    for (call, statement), lines in zip(NAN_CALLS, printed):
        caught = _warned(call)
        assert caught, statement
        assert [str(w.message) for w in caught] == lines.splitlines()[1:], statement
        assert all(w.category is RuntimeWarning for w in caught)
        # The warning names the line that called the package.
        assert all(w.filename == __file__ for w in caught)
    assert capfd.readouterr() == ("", "")


def test_warnings_can_be_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error", RuntimeWarning)
        with pytest.raises(RuntimeWarning, match="^Nan occours 2.$"):
            sorvane.mutual_information(H, X, 0.5, 2, 0, seed=1)
    assert _warned(lambda: sorvane.mutual_information(H, X, 0.5, 2, 1, seed=1)) == []


@pytest.mark.parametrize("code, kind", [(_library.REFUSED, ValueError), (_library.NO_MEMORY, MemoryError),
                                        (_library.FAILED, RuntimeError), (_library.CANCELLED, KeyboardInterrupt)])
def test_codes_are_exceptions_with_the_message(code, kind):
    status = _library.Status()
    status.message = b"what went wrong"
    with pytest.raises(kind, match="^what went wrong$"):
        _library._finished(code, status)
    _library._finished(_library.OK, status)


def test_the_sigint_handler_is_left_as_it_was():
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    sorvane.mutual_information(H, X, 0.5, 2, 10, seed=1)
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler

    def own(signum, frame):
        pass

    signal.signal(signal.SIGINT, own)
    try:
        sorvane.mutual_information(H, X, 0.5, 2, 10, seed=1)
        assert signal.getsignal(signal.SIGINT) is own
    finally:
        signal.signal(signal.SIGINT, signal.default_int_handler)


# What stands for NumPy in a child process, and the ImportError's text.
NO_NUMPY = [
    ("sys.modules['numpy'] = None", "sorvane needs NumPy 1.19 or newer, which this Python cannot import"),
    ("import types; sys.modules['numpy'] = types.SimpleNamespace(__version__='1.18.5')",
     "sorvane needs NumPy 1.19 or newer, not NumPy 1.18.5"),
]


@pytest.mark.parametrize("numpy, text", NO_NUMPY, ids=["missing", "1.18"])
def test_import_without_numpy(numpy, text):
    script = (f"import sys; {numpy}\n"
              "try:\n    import sorvane\nexcept ImportError as e:\n    print(e)\nelse:\n    print('imported')\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=dict(os.environ),
                          timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(text + ":" if "cannot" in text else text), done.stdout
