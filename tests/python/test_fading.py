"""Fading sweeps: rayleigh_channels and ergodic against the toolbox's
rayleigh_channels and sorvane_ergodic in Octave, bit for bit; on a process
pool and on a Dask cluster with the serial bits; slices against the whole;
and the refusals. Python's realisation i is Octave's k = i + 1."""

import functools
import os
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import sorvane
from conftest import BUILD_DIR, SOURCE_DIR, octave_matrix
from sorvane import fading

QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
QAM16_1 = sorvane.candidate_vectors(sorvane.qam(16), 1)
ALL = ("mi", "gmi", "floor")
ALL_FUNCTIONS = ("mutual_information", "gmi", "lower_bound")


def hexes(a):
    """The bits of the doubles of a, real parts then imaginary parts, in
    column-major order, as Octave's num2hex of [real(a(:)); imag(a(:))]."""
    a = np.asarray(a, dtype=np.complex128).ravel(order="F")
    return np.concatenate([a.real, a.imag]).astype(">f8").tobytes().hex(" ", 8).split()


def doubles(hs):
    return np.frombuffer(bytes.fromhex("".join(hs)), dtype=">f8")


def reals(a):
    return np.asarray(a, dtype=">f8").ravel(order="F").tobytes().hex(" ", 8).split()


# Channels: name, Octave's expression, Python's call.
CHANNELS = [
    ("2 x 2, seed 7, 1:6", "rayleigh_channels(2, 2, 7, 1:6)",
     lambda: sorvane.rayleigh_channels(2, 2, 7, range(6))),
    ("3 x 2, seed 2^32 - 1, far substreams", "rayleigh_channels(3, 2, 2^32 - 1, [1 2^51 1000 3 3])",
     lambda: sorvane.rayleigh_channels(3, 2, 2**32 - 1, [0, 2**51 - 1, 999, 2, 2])),
    ("1 x 4, seed 0", "rayleigh_channels(1, 4, 0, 5)",
     lambda: sorvane.rayleigh_channels(1, 4, 0, np.array([4], dtype=np.uint8))),
]

# Sweeps: name, Octave's call, Python's call. Octave's per-realisation
# rates, means, standard errors, outage rates and seeds for each.
PERCENTILES = [0, 0.5, 10, 33.3, 50, 97.5, 100]
SWEEPS = [
    ("2 x 2 QPSK, every measure",
     "sorvane_ergodic(rayleigh_channels(2, 2, 7, 1:9), X2, 0.3, 2, 40, 11, 'measures', {'mi', 'gmi', 'floor'}, "
     f"'percentiles', {PERCENTILES})",
     lambda: sorvane.ergodic(sorvane.rayleigh_channels(2, 2, 7, range(9)), QPSK2, 0.3, 2, 40, 11,
                             measures=ALL, percentiles=PERCENTILES)),
    ("a handle's slice, 16-QAM on 2 x 1, measures in another order",
     "sorvane_ergodic(@(k) rayleigh_channels(2, 1, 3, k), X1, 0.05, 1, 30, 2^32 - 12, "
     "'realisations', [5 2 12], 'measures', {'floor', 'gmi', 'mi'}, 'percentiles', [25 90])",
     lambda: sorvane.ergodic(functools.partial(sorvane.rayleigh_channels, 2, 1, 3), QAM16_1, 0.05, 1, 30,
                             2**32 - 12, realisations=[4, 1, 11], measures=["floor", "gmi", "mi"],
                             percentiles=(25, 90))),
    ("one realisation: se NaN", "sorvane_ergodic(rayleigh_channels(2, 2, 1, 4), X2, 1, 2, 20, 0, 'measures', 'gmi')",
     lambda: sorvane.ergodic(sorvane.rayleigh_channels(2, 2, 1, [3]), QPSK2, 1, 2, 20, 0, measures="gmi")),
    ("real channels, a slice of the array",
     "sorvane_ergodic(real(rayleigh_channels(2, 2, 5, 1:7)), X2, 0.5, 2, 25, 100, 'realisations', [7 1 4])",
     lambda: sorvane.ergodic(sorvane.rayleigh_channels(2, 2, 5, range(7)).real, QPSK2, 0.5, 2, 25, 100,
                             realisations=np.array([6, 0, 3]))),
]


@pytest.fixture(scope="module")
def toolbox(octave):
    """Octave's bits: for every channel its entries, for every sweep a line
    per measure (its per-realisation rates, mean, se and outage rates) and
    one of the seeds."""
    script = [octave_matrix("X2", QPSK2, octave.folder), octave_matrix("X1", QAM16_1, octave.folder),
              "function p(tag, v)\n  h = cellstr(num2hex(v(:))); printf('%s ', tag, h{:}); printf('\\n');\nend"]
    for n, (_, expression, _) in enumerate(CHANNELS):
        script.append(f"H = {expression}; p('H{n}', [real(H(:)); imag(H(:))]);")
    for n, (_, call, _) in enumerate(SWEEPS):
        script.append(f"r = {call}; p('seeds{n}', r.seeds);")
        script.append(f"for m = 1:numel(r.measures)\n  s = r.(r.measures{{m}});\n"
                      f"  p(['{n}' r.measures{{m}}], [s.per_realisation; s.ergodic; s.se; s.outage(:)]);\nend")
    lines = octave("\n".join(script)).splitlines()
    return {line.split()[0]: line.split()[1:] for line in lines if line.strip()}


@pytest.mark.parametrize("n", range(len(CHANNELS)), ids=[c[0] for c in CHANNELS])
def test_rayleigh_channels_equal_the_toolbox(n, toolbox):
    assert hexes(CHANNELS[n][2]()) == toolbox[f"H{n}"]


@pytest.mark.parametrize("n", range(len(SWEEPS)), ids=[s[0] for s in SWEEPS])
def test_ergodic_equals_the_toolbox(n, toolbox):
    r = SWEEPS[n][2]()
    assert r.seeds.tolist() == doubles(toolbox[f"seeds{n}"]).tolist()
    for m in r.measures:
        s = getattr(r, m)
        assert reals(np.concatenate([s.per_realisation, [s.ergodic, s.se], s.outage])) == toolbox[f"{n}{m}"], m
    assert [m for m in fading.MEASURES if getattr(r, m) is None] == [m for m in fading.MEASURES if m not in r.measures]



P16_1 = sorvane.maxwell_boltzmann(sorvane.qam(16), 0.9)
# Sweeps of the rates_ measures: name, Octave's call (the priors P1 and
# the labels B2 set there), Python's call.
RATES_SWEEPS = [
    ("16-QAM on 2 x 1 with priors, draws, every rates_ measure and mi",
     "sorvane_ergodic(rayleigh_channels(2, 1, 4, 1:5), X1, 0.2, 1, 30, 8, 'measures', "
     "{'rates_mi', 'mi', 'rates_gmi', 'rates_ngmi', 'rates_bound'}, 'rates_options', {'probs', P1})",
     lambda: sorvane.ergodic(sorvane.rayleigh_channels(2, 1, 4, range(5)), QAM16_1, 0.2, 1, 30, 8,
                             measures=("rates_mi", "mi", "rates_gmi", "rates_ngmi", "rates_bound"),
                             rates_options={"probs": P16_1})),
    ("2 x 2 QPSK by quadrature, labels, rates_gmi",
     "sorvane_ergodic(rayleigh_channels(2, 2, 7, 1:4), X2, 0.5, 2, 0, 3, 'measures', 'rates_gmi', "
     "'rates_options', {'quadrature', 3, 'labels', B2})",
     lambda: sorvane.ergodic(sorvane.rayleigh_channels(2, 2, 7, range(4)), QPSK2, 0.5, 2, 0, 3,
                             measures="rates_gmi", rates_options={"quadrature": 3, "labels": B2})),
]
B2 = np.random.default_rng(5).permutation(16)


@pytest.fixture(scope="module")
def toolbox_rates(octave):
    """Octave's bits of RATES_SWEEPS, as the toolbox fixture gives them."""
    if not (BUILD_DIR / "octave" / "sorvane_rates.mex").exists() or \
            "rates_options" not in (SOURCE_DIR / "toolbox" / "sorvane_ergodic.m").read_text():
        pytest.skip("no sorvane_rates plug-in or no rates_ measures in the toolbox")
    script = [octave_matrix("X2", QPSK2, octave.folder), octave_matrix("X1", QAM16_1, octave.folder),
              "P1 = [" + " ".join(repr(float(v)) for v in P16_1) + "];",
              "B2 = [" + " ".join(str(int(v)) for v in B2) + "];",
              "function p(tag, v)\n  h = cellstr(num2hex(v(:))); printf('%s ', tag, h{:}); printf('\\n');\nend"]
    for n, (_, call, _) in enumerate(RATES_SWEEPS):
        script.append(f"r = {call};")
        script.append(f"for m = 1:numel(r.measures)\n  s = r.(r.measures{{m}});\n"
                      f"  p(['{n}' r.measures{{m}}], [s.per_realisation; s.ergodic; s.se; s.outage(:)]);\nend")
    lines = octave("\n".join(script)).splitlines()
    return {line.split()[0]: line.split()[1:] for line in lines if line.strip()}


@pytest.mark.parametrize("n", range(len(RATES_SWEEPS)), ids=[s[0] for s in RATES_SWEEPS])
def test_rates_measures_equal_the_toolbox(n, toolbox_rates):
    r = RATES_SWEEPS[n][2]()
    for m in r.measures:
        s = getattr(r, m)
        assert reals(np.concatenate([s.per_realisation, [s.ergodic, s.se], s.outage])) == toolbox_rates[f"{n}{m}"], m


def serial_case(map=None, realisations=None, workers=1):
    """A sweep of every measure on 12 realisations, or a slice of them."""
    return sorvane.ergodic(sorvane.rayleigh_channels(2, 2, 9, range(12)), QPSK2, 0.2, 2, 60, 5, measures=ALL,
                           percentiles=(5, 50), realisations=realisations, map=map, workers=workers)


def all_bits(r):
    """Everything an Ergodic holds but the time, as bits."""
    rates = [reals(np.concatenate([s.per_realisation, [s.ergodic, s.se], s.outage]))
             for s in (getattr(r, m) for m in r.measures)]
    return r.realisations.tolist(), r.seeds.tolist(), r.measures, reals(r.percentiles), rates


def reversed_map(f, xs):
    return reversed(list(map(f, xs)))


def dropping_map(f, xs):
    return list(map(f, xs))[1:]


def gathered(client, f, xs):
    """client.map's futures, gathered: Client.map as a map-like callable."""
    return client.gather(client.map(f, xs))


def test_process_pool_and_any_order_give_the_serial_bits():
    serial = all_bits(serial_case())
    with ProcessPoolExecutor(2) as pool:
        assert all_bits(serial_case(map=pool.map)) == serial
    assert all_bits(serial_case(map=reversed_map)) == serial
    with pytest.raises(RuntimeError, match="map gave back 11 of the 12 realisations"):
        serial_case(map=dropping_map)


def test_workers_give_the_serial_bits():
    serial = all_bits(serial_case())
    for k in (2, 3, -1):
        assert all_bits(serial_case(workers=k)) == serial, k
    with ProcessPoolExecutor(2) as pool:
        assert all_bits(serial_case(map=pool.map, workers=2)) == serial


@pytest.mark.parametrize("workers", [3, -1])
def test_workers_reach_every_call(workers, monkeypatch):
    # -1 stays -1, for the cores of the machine that runs the call.
    seen = []
    for name in ALL_FUNCTIONS:
        def recorded(*args, f=getattr(sorvane, name), **kwargs):
            seen.append((f.__name__, kwargs.get("workers")))
            return f(*args, **kwargs)
        monkeypatch.setattr(sorvane, name, recorded)
    serial_case(realisations=[0, 1], workers=workers)
    assert sorted(seen) == sorted((name, workers) for name in ALL_FUNCTIONS for _ in range(2))


# Debian's tornado under Python 3.11 warns as the cluster starts its loop.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_dask_cluster_gives_the_serial_bits():
    distributed = pytest.importorskip("distributed")
    serial = all_bits(serial_case())
    folder = BUILD_DIR / "dask"
    folder.mkdir(parents=True, exist_ok=True)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, local_directory=str(folder)) as cluster, \
            distributed.Client(cluster) as client:
        # Worker processes of their own, not this one.
        assert len(set(client.run(os.getpid).values()) - {os.getpid()}) == 2
        assert all_bits(serial_case(map=client.get_executor().map)) == serial
        assert all_bits(serial_case(map=functools.partial(gathered, client))) == serial


@pytest.mark.parametrize("ks", [[3], [11, 0, 4], range(5, 12), np.array([7, 2], dtype=np.int32)],
                         ids=["one", "unsorted", "a range", "int32"])
def test_slices_give_the_bits_of_the_whole(ks):
    whole = serial_case()
    for r in (serial_case(realisations=ks),
              sorvane.ergodic(functools.partial(sorvane.rayleigh_channels, 2, 2, 9), QPSK2, 0.2, 2, 60, 5,
                              measures=ALL, realisations=ks)):
        assert r.realisations.tolist() == list(ks)
        assert r.seeds.tolist() == [5 + k for k in ks]
        for m in ALL:
            assert reals(getattr(r, m).per_realisation) == reals(getattr(whole, m).per_realisation[list(ks)]), m
    H = sorvane.rayleigh_channels(3, 2, 9, range(12))
    assert hexes(sorvane.rayleigh_channels(3, 2, 9, ks)) == hexes(H[:, :, list(ks)])


H4 = sorvane.rayleigh_channels(2, 2, 1, range(4))


def unused_map(f, xs):
    raise AssertionError("a realisation ran before the refusal")


# The refusals come before any realisation runs, but for the ranges that
# the rate functions check.
ARGS = dict(channels=H4, X=QPSK2, noise_power=0.5, ns=2, sim_num=10, seed=1, map=unused_map)


def call(**changes):
    return lambda: sorvane.ergodic(**dict(ARGS, **changes))


def pages(count):
    return lambda ks: np.zeros((2, 2, count))


# The call, the exception and its text.
NAMES = "mi, gmi, floor, rates_mi, rates_gmi, rates_ngmi, rates_bound"
REFUSALS = [
    (call(channels="abc"), TypeError, "channels must be a numeric (M, N, R) array or a callable, not of <U3"),
    (call(channels=H4[:, :, 0]), ValueError,
     "channels must be an (M, N, R) array, R realisations of an M x N channel, not 2-D"),
    (call(channels=H4[:, :, :0]), ValueError, "channels holds no realisation: its shape is (2, 2, 0)"),
    (call(channels=pages(2)), TypeError,
     "realisations must be given (a sequence of indices) when channels is a callable"),
    (call(channels=pages(3), realisations=[0, 5]), ValueError,
     "channels(realisations) gave 3 realisations for 2 indices"),
    (call(channels=lambda ks: None, realisations=[0]), TypeError,
     "channels(realisations) must be a numeric (M, N, R) array or a callable, not of object"),
    (call(realisations=[]), ValueError, "realisations must hold at least one index"),
    (call(realisations=[1, 2, 1]), ValueError, "realisations must be distinct: 1 appears more than once"),
    (call(realisations=[4]), ValueError, "realisations must lie from 0 to 3, not 4"),
    (call(realisations=[0, -1]), ValueError, "realisations must lie from 0 to 3, not -1"),
    (call(channels=pages(1), realisations=[2**51]), ValueError,
     "realisations must lie from 0 to 2251799813685247, not 2251799813685248"),
    (call(realisations=[0, 1.0]), TypeError, "realisations[1] must be an integer, not float"),
    (call(realisations=[True]), TypeError, "realisations[0] must be an integer, not bool"),
    (call(realisations=2), TypeError, "realisations must be a 1-D sequence of integers, not int"),
    (call(realisations="01"), TypeError, "realisations must be a 1-D sequence of integers, not str"),
    (call(realisations=[[0, 1]]), ValueError, "realisations must be 1-D, not of 2 dimensions"),
    (call(seed=-1), ValueError, "seed must lie from 0 to 2**32 - 1, not -1"),
    (call(seed=2**32 - 3), ValueError,
     "seed + i must be at most 2**32 - 1 for every realisation i: 4294967293 + 3 passes it"),
    (call(seed=1.0), TypeError, "seed must be an integer, not float"),
    (call(seed=None), TypeError, "seed must be an integer, not NoneType"),
    (call(seed=np.bool_(True)), TypeError, "seed must be an integer, not bool"),
    (call(measures=("mi", "mi")), ValueError, "measures must be distinct names from " + NAMES + ", not ['mi', 'mi']"),
    (call(measures=("MI",)), ValueError, "measures must be distinct names from " + NAMES + ", not ['MI']"),
    (call(measures=()), ValueError, "measures must be distinct names from " + NAMES + ", not []"),
    (call(measures=("mi", 1)), TypeError, "measures[1] must be a str, not int"),
    (call(measures="rates_mi", rates_options={"draws": 10}), ValueError,
     "rates_options must hold only probs, labels, quadrature, not 'draws': sim_num gives the draws, measures the rates"),
    (call(measures="rates_mi", rates_options=[("probs", None)]), TypeError,
     "rates_options must be a mapping of keywords of rates, not list"),
    (call(measures=5), TypeError, "measures must be a name or a sequence of names, not int"),
    (call(percentiles=(10, 100.5)), ValueError, "percentiles must lie between 0 and 100, not NaN: [10.0, 100.5]"),
    (call(percentiles=-1), ValueError, "percentiles must lie between 0 and 100, not NaN: [-1.0]"),
    (call(percentiles=[float("nan")]), ValueError, "percentiles must lie between 0 and 100, not NaN: [nan]"),
    (call(percentiles=()), ValueError,
     "percentiles must be a number or a 1-D sequence of at least one, not of shape (0,)"),
    (call(percentiles=[[10]]), ValueError,
     "percentiles must be a number or a 1-D sequence of at least one, not of shape (1, 1)"),
    (call(percentiles=("10",)), TypeError, "percentiles must be real numbers, not <U2"),
    (call(percentiles=True), TypeError, "percentiles must be real numbers, not bool"),
    (call(workers=0), ValueError, "workers must be a positive integer or -1 for all cores, not 0"),
    (call(workers=2.0), TypeError, "workers must be an integer, not float"),
    (call(workers=True), TypeError, "workers must be an integer, not bool"),
    (call(map=5), TypeError, "map must be a callable such as an executor's map, not int"),
    (call(noise_power=[0.5, 1]), ValueError, "noise_power must be one number for a sweep, not an array of 2"),
    (call(noise_power=0.5j), TypeError, "noise_power must be real, not complex"),
    (call(noise_power="0.5"), TypeError, "noise_power must be a real number, not str"),
    (call(noise_power=None), TypeError, "noise_power must be a real number, not NoneType"),
    (call(X=[[1, 2], [3]]), TypeError, "X must be an array of numbers"),
    (call(X=[["a", "b"]]), TypeError, "X must be an array of numbers, not an array of <U1"),
    (call(X=QPSK2[None]), ValueError, "X must be a 2-D array, not 3-D"),
    (call(ns=2.0), TypeError, "ns must be an integer, not float"),
    (call(sim_num=2.5), TypeError, "sim_num must be an integer, not float"),
    # The ranges that the rate functions check, where the map runs them.
    (call(ns=0, map=None), ValueError, "ns must be finite and between 1 and the number of columns of H"),
    (call(sim_num=-1, map=None), ValueError, "sim_num must be finite, not negative and below 2^31"),
    (lambda: sorvane.rayleigh_channels(0, 2, 1, [0]), ValueError, "M and N must be positive, not 0 and 2"),
    (lambda: sorvane.rayleigh_channels(2, 2.0, 1, [0]), TypeError, "N must be an integer, not float"),
    (lambda: sorvane.rayleigh_channels(2, 2, 2**32, [0]), ValueError, "seed must lie from 0 to 2**32 - 1, not 4294967296"),
    (lambda: sorvane.rayleigh_channels(2, 2, "1", [0]), TypeError, "seed must be an integer, not str"),
    (lambda: sorvane.rayleigh_channels(2, 2, 1, []), ValueError, "realisations must hold at least one index"),
    (lambda: sorvane.rayleigh_channels(2, 2, 1, [2**51]), ValueError,
     "realisations must lie from 0 to 2251799813685247, not 2251799813685248"),
    (lambda: sorvane.rayleigh_channels(2, 2, 1, 3), TypeError, "realisations must be a 1-D sequence of integers, not int"),
]


@pytest.mark.parametrize("refused, kind, text", REFUSALS, ids=[f"{n} {r[2]}" for n, r in enumerate(REFUSALS)])
def test_refusal(refused, kind, text):
    with pytest.raises(kind) as caught:
        refused()
    assert str(caught.value) == text
