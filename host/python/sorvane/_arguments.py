"""The checks of the arguments' types and shapes, and their conversion to
what the C library takes: a wrong type is a TypeError, a wrong value a
ValueError, each naming the argument as the Python functions do (H, X,
noise_power, ns, ...). The sizes, ns's range and the labels' values are
checked by the library, with the same names."""

from __future__ import annotations

import numbers
import operator
import os
import secrets
from typing import TYPE_CHECKING, Any, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _library

if TYPE_CHECKING:
    from numpy.typing import NDArray

# A NumPy kind that is taken as a number: signed and unsigned integers,
# floating point, complex. Booleans, strings, objects and times are not.
_NUMERIC_KINDS = "iufc"

# The C library's refusal of sim_num, made here where a check of sim_num
# comes before the library sees it.
SIM_NUM_RANGE = "sim_num must be finite, not negative and below 2^31"

SEED_MAX = 2**32 - 1
SEED_REAL = "seed must be real"
SEED_INTEGER = "seed must be an integer"
SEED_NEGATIVE = "seed must not be negative"
SEED_TOO_LARGE = "seed must be at most 2^32 - 1 = 4294967295"


def _type_name(v: Any) -> str:
    return type(v).__name__


def _is_complex(v: Any) -> bool:
    return isinstance(v, numbers.Complex) and not isinstance(v, numbers.Real)


def _is_array(v: Any) -> bool:
    return isinstance(v, (np.ndarray, list, tuple))


def numbers_array(a: Any, name: str) -> NDArray[Any]:
    """a as a NumPy array of integers, floats or complex numbers."""
    try:
        array = np.asarray(a)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be an array of numbers") from None
    if array.dtype.kind not in _NUMERIC_KINDS:
        what = _type_name(a) if array.ndim == 0 else f"an array of {array.dtype}"
        raise TypeError(f"{name} must be an array of numbers, not {what}")
    return array


def matrix(a: Any, name: str) -> NDArray[np.complex128]:
    """a as a C-order complex128 2-D array; real data get zero imaginary parts."""
    array = numbers_array(a, name)
    if array.ndim != 2:
        raise ValueError(f"{name} must be a 2-D array, not {array.ndim}-D")
    return np.ascontiguousarray(array, dtype=np.complex128)


def double(v: int) -> float:
    """An integer as the double the library takes: beyond the doubles'
    range, an infinity of its sign, which the library's checks refuse."""
    try:
        return float(v)
    except OverflowError:
        return float("inf") if v > 0 else float("-inf")


def real(v: Any, name: str) -> float:
    """v as a float: whatever float() takes but text, bool and complex."""
    if isinstance(v, (bool, np.bool_, str, bytes)):
        raise TypeError(f"{name} must be a real number, not {_type_name(v)}")
    if _is_complex(v) or isinstance(v, np.complexfloating):
        raise TypeError(f"{name} must be real, not complex")
    try:
        return float(v)
    except OverflowError:
        raise ValueError(f"{name} must be within the range of a double") from None
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a real number, not {_type_name(v)}") from None


def noise_powers(v: Any) -> Tuple[List[float], bool]:
    """The noise powers of a call and whether they form a 1-D array (one
    result for each) rather than one number."""
    if not _is_array(v):
        return [real(v, "noise_power")], False
    array = np.asarray(v)
    if array.dtype.kind == "c":
        raise TypeError("noise_power must be real, not complex")
    if array.dtype.kind == "O":
        # Numbers that NumPy keeps as objects: Decimal, Fraction, 2**70.
        array = np.array([real(p, "noise_power") for p in array.ravel()]).reshape(array.shape)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"noise_power must be a real number or a 1-D array of them, not of {array.dtype}")
    if array.ndim > 1:
        raise ValueError(f"noise_power must be a number or a 1-D array, not {array.ndim}-D")
    if array.size == 0:
        raise ValueError("noise_power must not be empty")
    return [float(p) for p in array.astype(np.float64).ravel()], array.ndim == 1


def integer(v: Any, name: str) -> int:
    """v as an int: whatever operator.index() takes but bool, or an integer
    array holding one value."""
    if isinstance(v, (bool, np.bool_)):
        raise TypeError(f"{name} must be an integer, not bool")
    if _is_complex(v) or isinstance(v, np.complexfloating):
        raise TypeError(f"{name} must be real, not complex")
    if _is_array(v):
        array = np.asarray(v)
        if array.dtype.kind == "c":
            raise TypeError(f"{name} must be real, not complex")
        if array.size == 0 and array.dtype.kind in "iuf":
            raise ValueError(f"{name} must not be empty")
        if array.dtype.kind not in "iu":
            raise TypeError(f"{name} must be an integer, not an array of {array.dtype}")
        if array.size != 1:
            raise ValueError(f"{name} must be one integer, not an array of {array.size}")
        return int(array.reshape(()))
    try:
        return operator.index(v)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {_type_name(v)}") from None


def workers(v: Any) -> int:
    """The threads of a call: a positive int, or -1 for all the cores this
    process may run on."""
    k = integer(v, "workers")
    if k == -1:
        return cores()
    if k < 1:
        raise ValueError(f"workers must be a positive integer or -1 for all cores, not {k}")
    if k >= 2**31:
        raise ValueError("workers must be below 2^31")
    return k


def cores() -> int:
    """The cores this process may run on."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def seed_value(seed: Any) -> int:
    """The 32-bit seed of a call: seed itself (an integer from 0 to 2^32 - 1),
    one drawn from a numpy.random.Generator, or for None one from the
    operating system's entropy."""
    if seed is None:
        return secrets.randbits(32)
    if isinstance(seed, np.random.Generator):
        return int(seed.integers(0, SEED_MAX + 1, dtype=np.uint64))
    if isinstance(seed, (bool, np.bool_)):
        raise TypeError(SEED_INTEGER)
    if _is_complex(seed) or isinstance(seed, np.complexfloating):
        raise TypeError(SEED_REAL)
    try:
        value = operator.index(seed)
    except TypeError:
        raise TypeError(SEED_INTEGER) from None
    if value < 0:
        raise ValueError(SEED_NEGATIVE)
    if value > SEED_MAX:
        raise ValueError(SEED_TOO_LARGE)
    return value


def labels(v: Any) -> Optional[Tuple[NDArray[np.float64], bool]]:
    """v as C-order float64 values and whether they form a vector (at most
    one dimension above 1), or None for None; their count and values are
    checked by the library, once L is known."""
    if v is None:
        return None
    array = numbers_array(v, "labels")
    if array.dtype.kind == "c":
        raise TypeError("labels must be real, not complex")
    values = np.ascontiguousarray(array, dtype=np.float64)
    return values, sum(n > 1 for n in array.shape) <= 1


RATE_NAMES = ("mi", "gmi", "bound")


def probs(v: Any) -> Optional[NDArray[np.float64]]:
    """v as C-order float64 priors, or None for None; a vector (at most one
    dimension above 1). Their count and values are checked by the library,
    once L is known."""
    if v is None:
        return None
    array = numbers_array(v, "probs")
    if array.dtype.kind == "c":
        raise TypeError("probs must be real, not complex")
    if sum(n > 1 for n in array.shape) > 1:
        raise ValueError(f"probs must be a vector, not an array of shape {array.shape}")
    return np.ascontiguousarray(array, dtype=np.float64).ravel()


def optional_count(v: Any, name: str) -> Optional[float]:
    """An integer option (draws, quadrature, batches) as the double the
    library takes, or None where it is not given."""
    return None if v is None else double(integer(v, name))


def rate_names(v: Any) -> Tuple[str, ...]:
    """The rates asked for: a name or a non-empty sequence of distinct
    names from RATE_NAMES."""
    try:
        names: Tuple[Any, ...] = (v,) if isinstance(v, str) else tuple(v)
    except TypeError:
        raise TypeError(f"rates must be a name or a sequence of names, not {_type_name(v)}") from None
    for j, name in enumerate(names):
        if not isinstance(name, str):
            raise TypeError(f"rates[{j}] must be a str, not {_type_name(name)}")
    if not names:
        raise ValueError("rates must name at least one of mi, gmi and bound")
    if any(name not in RATE_NAMES for name in names) or len(set(names)) != len(names):
        raise ValueError(f"rates must be distinct names from {', '.join(RATE_NAMES)}, not {list(names)}")
    return tuple(str(name) for name in names)


class CallInputs(NamedTuple):
    """A call's checked H and X, its link, its noise powers and whether
    they came as a 1-D array."""

    H: Any
    X: Any
    link: _library.Link
    powers: List[float]
    vector: bool


def call_inputs(H: Any, X: Any, noise_power: Any, ns: Any) -> CallInputs:
    H = matrix(H, "H")
    X = matrix(X, "X")
    powers, vector = noise_powers(noise_power)
    return CallInputs(H, X, _library.link(H, X, double(integer(ns, "ns"))), powers, vector)
