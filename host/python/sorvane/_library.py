"""The C library of the kernels (host/c_api/sorvane.h), loaded through ctypes
from the package's folder: its structs, the argument and result types of
its functions, and its codes as Python exceptions.

ctypes releases the GIL for the length of each foreign call, so calls from
several Python threads run side by side. A refusal (SORVANE_REFUSED) is a
ValueError, SORVANE_NO_MEMORY a MemoryError, SORVANE_FAILED a RuntimeError
and SORVANE_CANCELLED a KeyboardInterrupt, each with the library's message;
the lines the kernels write ("Nan occours 2.") become RuntimeWarnings.

Ctrl-C: Python's own SIGINT handler raises KeyboardInterrupt where the next
bytecode of the main thread runs, and in a ctypes callback that can be its
first instruction, before any try statement of the callback (CPython 3.11
and later check there): the exception would leave the callback, be printed
as "ignored" and be lost. So for the length of a call on the main thread
whose SIGINT handler is Python's default one, the handler is one that notes
the signal; the library's cancel check, called between chunks of draws,
reads the note, and the call ends with KeyboardInterrupt.
"""

from __future__ import annotations

import ctypes
import os
import signal
import sys
import threading
import warnings
from typing import TYPE_CHECKING, Any, Callable, Dict, NamedTuple, Optional, Tuple

import numpy as np

if TYPE_CHECKING:
    from numpy.typing import NDArray

_FOLDER = os.path.dirname(os.path.abspath(__file__))


def _file_name() -> str:
    if sys.platform == "win32":
        return "sorvane.dll"
    if sys.platform == "darwin":
        return "libsorvane.dylib"
    return "libsorvane.so"


_PATH = os.path.join(_FOLDER, _file_name())
try:
    _lib = ctypes.CDLL(_PATH)
except OSError as e:
    raise ImportError(f"sorvane cannot load its library {_PATH}: {e}") from None

_double_p = ctypes.POINTER(ctypes.c_double)

OK, REFUSED, NO_MEMORY, FAILED, CANCELLED = range(5)
_EXCEPTIONS = {REFUSED: ValueError, NO_MEMORY: MemoryError, FAILED: RuntimeError, CANCELLED: KeyboardInterrupt}


class Link(ctypes.Structure):
    """H (M x N) and X (K x X_cols) as C-order complex128 data, noise_power, ns."""

    _fields_ = [
        ("H", _double_p),
        ("M", ctypes.c_int64),
        ("N", ctypes.c_int64),
        ("X", _double_p),
        ("K", ctypes.c_int64),
        ("X_cols", ctypes.c_int64),
        ("noise_power", ctypes.c_double),
        ("ns", ctypes.c_double),
    ]


class Generator(ctypes.Structure):
    """glibc's rand() state: the last 31 words and the place of the next."""

    _fields_ = [("r", ctypes.c_uint32 * 31), ("k", ctypes.c_int32)]


CANCEL = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)


class Draws(ctypes.Structure):
    _fields_ = [
        ("sim_num", ctypes.c_double),
        ("generator", ctypes.POINTER(Generator)),
        ("workers", ctypes.c_int32),
        ("cancel", CANCEL),
        ("context", ctypes.c_void_p),
    ]


class Labels(ctypes.Structure):
    _fields_ = [("values", _double_p), ("count", ctypes.c_int64), ("is_vector", ctypes.c_int32)]


class RateOptions(ctypes.Structure):
    """sorvane_rate_options: the priors, the noise given (DRAWS | QUADRATURE
    | BATCHES) and its counts, the rates asked for (MI | GMI | BOUND), the
    generator, the workers and the cancel check."""

    _fields_ = [
        ("probs", _double_p),
        ("probs_count", ctypes.c_int64),
        ("noise", ctypes.c_int32),
        ("draws", ctypes.c_double),
        ("quadrature", ctypes.c_double),
        ("batches", ctypes.c_double),
        ("rates", ctypes.c_int32),
        ("generator", ctypes.POINTER(Generator)),
        ("workers", ctypes.c_int32),
        ("cancel", CANCEL),
        ("context", ctypes.c_void_p),
    ]


DRAWS, QUADRATURE, BATCHES = 1, 2, 4
RATE_FLAGS = {"mi": 1, "gmi": 2, "bound": 4}
RATE_FIELDS = ("mi", "gmi", "ngmi", "bound", "entropy", "mi_se", "gmi_se", "ngmi_se")


class RatesResult(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in RATE_FIELDS] + [("per_bit", _double_p)]


class Status(ctypes.Structure):
    _fields_ = [("message", ctypes.c_char * 512), ("lines", ctypes.c_char * 512)]


class Counts(ctypes.Structure):
    """Np = ns*T, Mp = Nr*T, T, bits per entry, L candidates, m = log2 L."""

    _fields_ = [(name, ctypes.c_int32) for name in ("Np", "Mp", "T", "bits", "L", "m")]


def _declare(name: str, restype: Any, *argtypes: Any) -> Any:
    function = getattr(_lib, name)
    function.restype = restype
    function.argtypes = list(argtypes)
    return function


_P = ctypes.POINTER
_version = _declare("sorvane_version", ctypes.c_char_p)
_link_counts = _declare("sorvane_link_counts", ctypes.c_int, _P(Link), _P(Counts), _P(Status))
_seed_generator = _declare("sorvane_seed_generator", None, ctypes.c_uint32, _P(Generator))
_mutual_information = _declare("sorvane_mutual_information", ctypes.c_int, _P(Link), _P(Draws), _double_p,
                               _P(Status))
_mmse = _declare("sorvane_mmse", ctypes.c_int, _P(Link), _P(Draws), _double_p, _double_p, _P(Status))
_lower_bound = _declare("sorvane_lower_bound", ctypes.c_int, _P(Link), ctypes.c_int32, _double_p, _P(Status))
_gmi = _declare("sorvane_gmi", ctypes.c_int, _P(Link), _P(Draws), _P(Labels), _double_p, _double_p, _P(Status))
_rates = _declare("sorvane_rates", ctypes.c_int, _P(Link), _P(RateOptions), _P(Labels), _P(RatesResult),
                  _P(Status))
_glibc_rand = _declare("sorvane_glibc_rand", ctypes.c_int, _P(Generator), ctypes.c_int64,
                       _P(ctypes.c_int32), _P(Status))


def version() -> str:
    """The library's version, e.g. "1.4.0"."""
    text: bytes = _version()
    return text.decode("ascii")


def _caller_level() -> int:
    """The stacklevel of warnings.warn, called from _finished, that names the
    first frame outside the package: the user's call."""
    level = 1
    frame = sys._getframe(1)
    while frame.f_back is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _FOLDER:
        frame = frame.f_back
        level += 1
    return level


def _finished(code: int, status: Status) -> None:
    """The kernels' lines as RuntimeWarnings, and a code other than OK as
    its exception."""
    lines: bytes = status.lines
    for line in lines.decode("utf-8", "replace").splitlines():
        warnings.warn(line, RuntimeWarning, stacklevel=_caller_level())
    if code != OK:
        message: bytes = status.message
        raise _EXCEPTIONS.get(code, RuntimeError)(message.decode("utf-8", "replace"))


def _pointer(a: NDArray[Any]) -> Any:
    return a.ctypes.data_as(_double_p)


def link(H: NDArray[np.complex128], X: NDArray[np.complex128], ns: float) -> Link:
    """The link of C-order complex128 matrices H and X, which the caller keeps
    alive while the link is used; noise_power is set for each call."""
    return Link(_pointer(H), H.shape[0], H.shape[1], _pointer(X), X.shape[0], X.shape[1], 0.0, ns)


def counts(link: Link) -> Counts:
    """The link's counts, after the library's checks of H, X and ns."""
    c, status = Counts(), Status()
    _finished(_link_counts(ctypes.byref(link), ctypes.byref(c), ctypes.byref(status)), status)
    return c


def generator(seed: int) -> Generator:
    """The generator after srand(seed), as sorvane_seed(seed) leaves it."""
    g = Generator()
    _seed_generator(seed, ctypes.byref(g))
    return g


# The SIGINT noted during a call (main thread only, see the module's text).
_interrupted = [False]


def _note_interrupt(signum: int, frame: Any) -> None:
    _interrupted[0] = True


def _interrupt_noted(context: Any) -> int:
    return 1 if _interrupted[0] else 0


_poll = CANCEL(_interrupt_noted)


def _cancellable(run: Callable[[Any], int]) -> int:
    """run(cancel) with the cancel check that Ctrl-C sets, where this thread
    handles SIGINT with Python's default handler; otherwise run(None), and
    another handler runs when the call has returned."""
    if threading.current_thread() is not threading.main_thread() or \
            signal.getsignal(signal.SIGINT) is not signal.default_int_handler:
        return run(None)
    _interrupted[0] = False
    try:
        signal.signal(signal.SIGINT, _note_interrupt)
    except ValueError:
        # Not the main interpreter: its signals are not handled here.
        return run(None)
    try:
        code = run(_poll)
    finally:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    if _interrupted[0] and code != CANCELLED:
        # Ctrl-C after the last check: the call is interrupted all the same.
        raise KeyboardInterrupt
    return code


def _draws(sim_num: float, g: Generator, workers: int, cancel: Any) -> Draws:
    """The draws of a call; without a cancel check its pointer stays NULL."""
    draws = Draws(sim_num, ctypes.pointer(g), workers)
    if cancel is not None:
        draws.cancel = cancel
    return draws


def mutual_information(link: Link, sim_num: float, g: Generator, workers: int) -> float:
    """sorvane's estimate, the noise drawn from g, which is left where the
    draws end."""
    mi, status = ctypes.c_double(), Status()

    def run(cancel: Any) -> int:
        draws = _draws(sim_num, g, workers, cancel)
        code: int = _mutual_information(ctypes.byref(link), ctypes.byref(draws), ctypes.byref(mi),
                                        ctypes.byref(status))
        return code

    _finished(_cancellable(run), status)
    return float(mi.value)


def mmse(link: Link, sim_num: float, g: Generator, workers: int,
         Np: int) -> Tuple[float, NDArray[np.complex128]]:
    """sorvane_mmse's mutual information and its Np x Np matrix E, the
    noise drawn from g, which is left where the draws end."""
    mi, status = ctypes.c_double(), Status()
    E = np.zeros((Np, Np), dtype=np.complex128)

    def run(cancel: Any) -> int:
        draws = _draws(sim_num, g, workers, cancel)
        code: int = _mmse(ctypes.byref(link), ctypes.byref(draws), ctypes.byref(mi), _pointer(E),
                          ctypes.byref(status))
        return code

    _finished(_cancellable(run), status)
    return float(mi.value), E


def lower_bound(link: Link, workers: int) -> float:
    """sorvane_floor's bound."""
    bound, status = ctypes.c_double(), Status()
    _finished(_lower_bound(ctypes.byref(link), workers, ctypes.byref(bound), ctypes.byref(status)), status)
    return float(bound.value)


def gmi(link: Link, sim_num: float, g: Generator, workers: int, labels: Optional[Tuple[NDArray[np.float64], bool]],
        m: int) -> Tuple[float, NDArray[np.float64]]:
    """sorvane_gmi's rate and its m per-bit values; labels (C-order float64
    values, whether they form a vector) or None for the default ones."""
    rate, status = ctypes.c_double(), Status()
    per_bit = np.zeros(m, dtype=np.float64)
    given = _labels(labels)

    def run(cancel: Any) -> int:
        draws = _draws(sim_num, g, workers, cancel)
        code: int = _gmi(ctypes.byref(link), ctypes.byref(draws), ctypes.byref(given), ctypes.byref(rate),
                         _pointer(per_bit), ctypes.byref(status))
        return code

    _finished(_cancellable(run), status)
    return float(rate.value), per_bit


def _labels(labels: Optional[Tuple[NDArray[np.float64], bool]]) -> Labels:
    """The labels of a call: C-order float64 values and whether they form a
    vector, or None for the default ones."""
    if labels is None:
        return Labels()
    return Labels(_pointer(labels[0]), labels[0].size, 1 if labels[1] else 0)


class Noise(NamedTuple):
    """The noise options of sorvane_rates as given (None: not given)."""

    draws: Optional[float]
    quadrature: Optional[float]
    batches: Optional[float]


def rates(link: Link, noise: Noise, probs: Optional[NDArray[np.float64]],
          labels: Optional[Tuple[NDArray[np.float64], bool]], names: Tuple[str, ...], g: Optional[Generator],
          workers: int, m: int) -> Tuple[Dict[str, float], NDArray[np.float64]]:
    """sorvane_rates's values by field name (NaN where not asked for or
    without batches) and its m per-bit values; with draws the noise is
    drawn from g, which is left where the draws end, and with quadrature g
    is not passed (None)."""
    result, status = RatesResult(), Status()
    per_bit = np.full(m, np.nan, dtype=np.float64)
    result.per_bit = _pointer(per_bit)
    given = _labels(labels)
    options = RateOptions()
    if probs is not None:
        options.probs, options.probs_count = _pointer(probs), probs.size
    for flag, value, field in ((DRAWS, noise.draws, "draws"), (QUADRATURE, noise.quadrature, "quadrature"),
                               (BATCHES, noise.batches, "batches")):
        if value is not None:
            options.noise |= flag
            setattr(options, field, value)
    for name in names:
        options.rates |= RATE_FLAGS[name]
    if g is not None:
        options.generator = ctypes.pointer(g)
    options.workers = workers

    def run(cancel: Any) -> int:
        if cancel is not None:
            options.cancel = cancel
        code: int = _rates(ctypes.byref(link), ctypes.byref(options), ctypes.byref(given), ctypes.byref(result),
                           ctypes.byref(status))
        return code

    _finished(_cancellable(run), status)
    return {name: float(getattr(result, name)) for name in RATE_FIELDS}, per_bit


def glibc_rand(g: Generator, count: int) -> NDArray[np.int32]:
    """The next `count` draws of glibc's rand() from g."""
    draws = np.zeros(count, dtype=np.int32)
    status = Status()
    _finished(_glibc_rand(ctypes.byref(g), count, draws.ctypes.data_as(_P(ctypes.c_int32)), ctypes.byref(status)),
              status)
    return draws


class Samples(ctypes.Structure):
    """sorvane_samples: Y as n x M C-order complex128 data (sample k's M
    entries together), sent's float64 values (0-based) and whether they
    form a vector, X (K x X_cols) and ns."""

    _fields_ = [
        ("Y", _double_p),
        ("M", ctypes.c_int64),
        ("n", ctypes.c_int64),
        ("sent", _double_p),
        ("sent_count", ctypes.c_int64),
        ("sent_is_vector", ctypes.c_int32),
        ("X", _double_p),
        ("K", ctypes.c_int64),
        ("X_cols", ctypes.c_int64),
        ("ns", ctypes.c_double),
    ]


NOISE_MODELS = {"full": 0, "diagonal": 1, "scalar": 2}
NOISE_GIVEN = 3


class MeasuredOptions(ctypes.Structure):
    _fields_ = [
        ("channel", _double_p),
        ("channel_rows", ctypes.c_int64),
        ("channel_cols", ctypes.c_int64),
        ("noise", ctypes.c_int32),
        ("noise_matrix", _double_p),
        ("noise_rows", ctypes.c_int64),
        ("noise_cols", ctypes.c_int64),
        ("probs", _double_p),
        ("probs_count", ctypes.c_int64),
        ("s", ctypes.c_double),
        ("optimise_s", ctypes.c_int32),
        ("batches", ctypes.c_double),
        ("has_batches", ctypes.c_int32),
        ("exclude", ctypes.c_int32),
    ]


MEASURED_FIELDS = ("mi", "gmi", "ngmi", "mi_se", "gmi_se", "ngmi_se", "s")


class MeasuredResult(ctypes.Structure):
    _fields_ = [(name, ctypes.c_double) for name in MEASURED_FIELDS] + [
        ("samples", ctypes.c_int64), ("per_bit", _double_p), ("channel", _double_p), ("noise", _double_p)]


_measured_counts = _declare("sorvane_measured_counts", ctypes.c_int, _P(Samples), _P(MeasuredOptions), _P(Counts),
                            _P(Status))
_measured = _declare("sorvane_measured", ctypes.c_int, _P(Samples), _P(MeasuredOptions), _P(Labels),
                     _P(MeasuredResult), _P(Status))


def measured(samples: Samples, options: MeasuredOptions, labels: Optional[Tuple[NDArray[np.float64], bool]]
             ) -> Tuple[Dict[str, float], NDArray[np.float64], NDArray[np.complex128], NDArray[np.complex128]]:
    """sorvane_measured's values by field name (samples as a float), its m
    per-bit values, and the channel (Mp x Np) and noise (Mp x Mp) taken;
    the caller keeps the arrays of samples and options alive."""
    c, status = Counts(), Status()
    _finished(_measured_counts(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(c), ctypes.byref(status)),
              status)
    per_bit = np.full(c.m, np.nan, dtype=np.float64)
    channel = np.zeros((c.Mp, c.Np), dtype=np.complex128)
    noise = np.zeros((c.Mp, c.Mp), dtype=np.complex128)
    result = MeasuredResult()
    result.per_bit, result.channel, result.noise = _pointer(per_bit), _pointer(channel), _pointer(noise)
    given = _labels(labels)
    code = _measured(ctypes.byref(samples), ctypes.byref(options), ctypes.byref(given), ctypes.byref(result),
                     ctypes.byref(status))
    _finished(code, status)
    values = {name: float(getattr(result, name)) for name in MEASURED_FIELDS}
    values["samples"] = float(result.samples)
    return values, per_bit, channel, noise
