"""The checks of the arguments' types and shapes, with the plug-ins' messages
where they have one (the sizes are checked in the extension module, with
theirs). Messages name the inputs as the plug-ins do: chnl_eq for H,
sym_mod_mat for X, Ns for ns."""

import operator
import secrets

import numpy as np

from . import _kernels

# A NumPy kind that is taken as a number: signed and unsigned integers,
# floating point, complex. Booleans, strings, objects and times are not.
_NUMERIC_KINDS = "iufc"


def matrix(a, name):
    """a as a C-order complex128 2-D array; real data get zero imaginary parts."""
    try:
        array = np.asarray(a)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a full double matrix") from None
    if array.dtype.kind not in _NUMERIC_KINDS:
        raise TypeError(f"{name} must be a full double matrix")
    if array.ndim != 2:
        raise ValueError(f"{name} must be a 2-D array, not {array.ndim}-D")
    return np.ascontiguousarray(array, dtype=np.complex128)


def _scalar_array(v, name, real_message, kinds):
    try:
        array = np.asarray(v)
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a full double scalar") from None
    if array.dtype.kind == "c":
        raise TypeError(real_message)
    if array.size == 0 and array.dtype.kind in "iuf":
        raise ValueError(f"{name} must not be empty")
    if array.dtype.kind not in kinds:
        if array.dtype.kind == "f":
            raise TypeError(f"{name} must be an integer")
        raise TypeError(f"{name} must be a full double scalar")
    if array.size != 1:
        raise ValueError(f"{name} must be a scalar, not an array")
    return array.reshape(())


def real_scalar(v, name, real_message):
    """v as a Python float: a real number, or an array holding one."""
    return float(_scalar_array(v, name, real_message, "iuf"))


def count(v, name, real_message):
    """v as a Python int: an integer, or an integer array holding one."""
    if isinstance(v, (int, np.integer)) and not isinstance(v, (bool, np.bool_)):
        return int(v)
    return int(_scalar_array(v, name, real_message, "iu"))


def seed_value(seed):
    """The 32-bit seed of a call: seed itself (an integer from 0 to 2^32 - 1),
    one drawn from a numpy.random.Generator, or for None one from the
    operating system's entropy."""
    if seed is None:
        return secrets.randbits(32)
    if isinstance(seed, np.random.Generator):
        return int(seed.integers(0, _kernels.seed_max + 1, dtype=np.uint64))
    if isinstance(seed, (bool, np.bool_)):
        raise TypeError(_kernels.seed_integer_message)
    if isinstance(seed, (complex, np.complexfloating)):
        raise TypeError(_kernels.seed_real_message)
    try:
        value = operator.index(seed)
    except TypeError:
        raise TypeError(_kernels.seed_integer_message) from None
    if value < 0:
        raise ValueError(_kernels.seed_negative_message)
    if value > _kernels.seed_max:
        raise ValueError(_kernels.seed_too_large_message)
    return value


def labels(v):
    """v as a C-order float64 array of any shape, or None for None; its
    length, shape and values are checked in the extension, once L is known."""
    if v is None:
        return None
    try:
        array = np.asarray(v)
    except (TypeError, ValueError):
        raise TypeError("labels must be a full double vector") from None
    if array.dtype.kind == "c":
        raise TypeError("labels must be real")
    if array.dtype.kind not in "iuf":
        raise TypeError("labels must be a full double vector")
    return np.ascontiguousarray(array, dtype=np.float64)
