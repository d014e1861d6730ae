"""The module's generator against the C library's rand(), seeds, and calls
from threads, which run with the GIL released (ctypes releases it)."""

import ctypes
import ctypes.util
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import sorvane
from sorvane import _library
from conftest import bits

H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
QAM16_2 = sorvane.candidate_vectors(sorvane.qam(16), 2)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc's rand() is the reference")
@pytest.mark.parametrize("seed", [0, 1, 7, 20261223, 2**31, 2**32 - 1])
def test_generator_equals_the_c_library(seed):
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    if libc.gnu_get_libc_version is None:
        pytest.skip("not glibc")
    libc.srand(ctypes.c_uint(seed))
    theirs = np.fromiter((libc.rand() for _ in range(300_000)), dtype=np.int32, count=300_000)
    # One generator, drawn from in three calls of different lengths: each
    # call goes on where the one before ended.
    g = _library.generator(seed)
    ours = np.concatenate([_library.glibc_rand(g, n) for n in (1, 30, 300_000 - 31)])
    assert np.array_equal(ours, theirs)


def test_seeds():
    args = (H, QAM16_2, 0.2, 2, 40)
    a = sorvane.mutual_information(*args, seed=5)
    assert bits(a) == bits(sorvane.mutual_information(*args, seed=5))
    assert bits(a) != bits(sorvane.mutual_information(*args, seed=6))
    # A Generator gives the seed by one draw: equal generators, equal bits.
    g1, g2 = np.random.default_rng(42), np.random.default_rng(42)
    assert bits(sorvane.mutual_information(*args, seed=g1)) == bits(sorvane.mutual_information(*args, seed=g2))
    seed = int(np.random.default_rng(42).integers(0, 2**32, dtype=np.uint64))
    assert bits(sorvane.mutual_information(*args, seed=np.random.default_rng(42))) == \
        bits(sorvane.mutual_information(*args, seed=seed))
    # Unseeded calls take fresh seeds: eight calls, eight estimates.
    assert len({bits(sorvane.mutual_information(*args)) for _ in range(8)}) == 8


def test_concurrent_seeded_calls_equal_the_same_calls_in_turn():
    calls = [(H, X, noise_power, 2, 120, seed)
             for X in (QPSK2, QAM16_2) for noise_power in (0.05, 0.5) for seed in (1, 2, 3, 2**32 - 1)]

    def run(c):
        H_, X_, noise_power, ns, sim_num, seed = c
        return (bits(sorvane.mutual_information(H_, X_, noise_power, ns, sim_num, seed=seed)),
                bits(sorvane.mutual_information_se(H_, X_, noise_power, ns, sim_num, 4, seed=seed)[1]),
                bits(sorvane.lower_bound(H_, X_, noise_power, ns)))

    in_turn = [run(c) for c in calls]
    for _ in range(3):
        with ThreadPoolExecutor(max_workers=8) as pool:
            assert list(pool.map(run, calls)) == in_turn


@pytest.mark.parametrize("call", [sorvane.mutual_information, sorvane.mmse], ids=["mutual_information", "mmse"])
def test_the_kernels_release_the_gil(call):
    # A Python thread counts while the main thread is inside one kernel
    # call of a few tenths of a second: held, the GIL would stop the count
    # for the whole call.
    stop = threading.Event()
    counted = [0]

    def count():
        while not stop.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        time.sleep(0.02)
        before = counted[0]
        call(H, QAM16_2, 0.1, 2, 2000, seed=1)
        during = counted[0] - before
    finally:
        stop.set()
        counter.join()
    assert during > 300_000, during
