"""The C interface below the package, called as any C caller may: a NULL
result buffer, a generator out of place, too many workers for the draws.
Each ends in a code and a message, never in a crash, and leaves the
generator as it was."""

import ctypes

import numpy as np
import pytest

from sorvane import _library as lib

H = np.array([[0.9 + 0.2j]])
X = np.array([[1.0 + 0j], [-1.0 + 0j]])
NULL = lib._double_p()


def link():
    return lib.link(H, X, 1.0)


def generator_bytes(g):
    return bytes(memoryview(g))


def call_mi(draws, out):
    status = lib.Status()
    code = lib._mutual_information(ctypes.byref(link()), draws, out, ctypes.byref(status))
    return code, status.message.decode()


CASES = [
    # (what, sim_num, workers, place, result buffer given, code, message)
    ("no result buffer", 16, 1, None, False, lib.REFUSED, "mi must be given"),
    ("a generator's place past 30", 16, 1, 31, True, lib.REFUSED, "the generator's place must be from 0 to 30"),
    ("a negative place", 16, 1, -1, True, lib.REFUSED, "the generator's place must be from 0 to 30"),
    ("no worker", 16, 0, None, True, lib.REFUSED, "workers must be at least 1"),
    ("more workers than batches", 16, 2**31 - 1, None, True, lib.OK, ""),
]


@pytest.mark.parametrize("what, sim_num, workers, place, given, code, message", CASES,
                         ids=[c[0] for c in CASES])
def test_a_bad_call_ends_in_its_code(what, sim_num, workers, place, given, code, message):
    g = lib.generator(7)
    if place is not None:
        g.k = place
    before = generator_bytes(g)
    out = ctypes.c_double()
    draws = lib._draws(sim_num, g, workers, None)
    got = call_mi(ctypes.byref(draws), ctypes.byref(out) if given else NULL)
    assert got == (code, message)
    if code != lib.OK:
        assert generator_bytes(g) == before


def test_null_buffers_of_every_function_are_refused():
    status = lib.Status()
    g = lib.generator(7)
    draws = lib._draws(16, g, 1, None)
    assert lib._lower_bound(ctypes.byref(link()), 1, NULL, ctypes.byref(status)) == lib.REFUSED
    assert status.message == b"bound must be given"
    assert lib._gmi(ctypes.byref(link()), ctypes.byref(draws), None, NULL, NULL, ctypes.byref(status)) == lib.REFUSED
    assert status.message == b"gmi must be given"
    E = np.zeros(2)
    before = generator_bytes(g)
    assert lib._mmse(ctypes.byref(link()), ctypes.byref(draws), NULL, lib._pointer(E), ctypes.byref(status)) == \
        lib.REFUSED
    assert status.message == b"mi must be given"
    assert lib._mmse(ctypes.byref(link()), ctypes.byref(draws), ctypes.byref(ctypes.c_double()), NULL,
                     ctypes.byref(status)) == lib.REFUSED
    assert status.message == b"E must be given" and generator_bytes(g) == before
    assert lib._link_counts(ctypes.byref(link()), None, ctypes.byref(status)) == lib.REFUSED
    assert status.message == b"counts must be given"
    assert lib._glibc_rand(ctypes.byref(g), 3, None, ctypes.byref(status)) == lib.REFUSED
    assert status.message == b"draws must be given"


def test_measured_refuses_null_inputs_buffers_and_options():
    """sorvane_measured: no samples, no options, no result or any of its
    buffers, and an unknown noise model, each refused by name."""
    status = lib.Status()
    Y = np.array([[1.0 + 0.5j], [-0.7 + 0j]])          # n x M = 2 x 1: two samples
    sent = np.array([0.0, 1.0])
    samples = lib.Samples(lib._pointer(Y), 1, 2, lib._pointer(sent), 2, 1, lib._pointer(X), 2, 1, 1.0)
    options = lib.MeasuredOptions()
    options.s = 1.0
    per_bit, channel, noise = np.zeros(1), np.zeros(2), np.zeros(2)

    def result(*buffers):
        r = lib.MeasuredResult()
        r.per_bit, r.channel, r.noise = (lib._pointer(b) if b is not None else NULL for b in buffers)
        return r

    def call(s, o, r):
        return lib._measured(s, o, None, r, ctypes.byref(status)), status.message.decode()

    full = result(per_bit, channel, noise)
    assert call(None, ctypes.byref(options), ctypes.byref(full)) == \
        (lib.REFUSED, "Y, sent, X and the options must be given")
    assert call(ctypes.byref(samples), None, ctypes.byref(full)) == \
        (lib.REFUSED, "Y, sent, X and the options must be given")
    assert call(ctypes.byref(samples), ctypes.byref(options), None) == (lib.REFUSED, "result must be given")
    for buffers, name in (((None, channel, noise), "per_bit"), ((per_bit, None, noise), "channel"),
                          ((per_bit, channel, None), "noise")):
        assert call(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(result(*buffers))) == \
            (lib.REFUSED, f"{name} must be given")
    options.noise = 7
    assert call(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(full)) == \
        (lib.REFUSED, "noise must be one of SORVANE_NOISE_FULL, _DIAGONAL, _SCALAR and _GIVEN")
    options.noise = lib.NOISE_GIVEN
    assert call(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(full)) == \
        (lib.REFUSED, "noise must be given with SORVANE_NOISE_GIVEN")
    options.noise = 0
    assert call(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(full)) == (lib.OK, "")
