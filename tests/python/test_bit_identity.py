"""The module against the Octave plug-ins after the same seed, bit for bit,
on a table of cases for every function; and the alphabets against the
toolbox's."""

import numpy as np
import pytest

import sorvane
from conftest import bits, numbered_rows, octave_matrix

H2 = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
H2 = H2 * np.sqrt(2 / np.sum(np.abs(H2) ** 2))
rng = np.random.default_rng(3)
H43 = rng.standard_normal((4, 3)) + 1j * rng.standard_normal((4, 3))
H42 = rng.standard_normal((4, 2)) + 1j * rng.standard_normal((4, 2))
QPSK2 = sorvane.candidate_vectors(sorvane.qam(4), 2)
QAM16_2 = sorvane.candidate_vectors(sorvane.qam(16), 2)

# name, H, X, noise_power, ns, sim_num, seed, batches. H and X are what
# Octave gets; the module gets them as CASE_INPUTS says.
CASES = [
    ("2x2 QPSK", H2, QPSK2, 0.5, 2, 300, 1, 3),
    ("2x2 16-QAM at 10 dB", H2, QAM16_2, 0.1, 2, 200, 20261223, 4),
    ("seed 0", H2, QPSK2, 0.8, 2, 40, 0, 2),
    ("seed 2^31", H2, QPSK2, 0.8, 2, 40, 2**31, 2),
    ("seed 2^32 - 1", H2, QPSK2, 0.8, 2, 40, 2**32 - 1, 2),
    ("one draw", H2, QAM16_2, 0.3, 2, 1, 7, None),
    ("nine draws: a block of eight and one", H2, QAM16_2, 0.3, 2, 9, 7, 3),
    ("4 x 2, Ns = 1, T = 2", H42, sorvane.candidate_vectors(sorvane.psk(4), 2), 0.2, 1, 60, 5, 2),
    ("4 x 3, 8-PSK, Ns = 3", H43, sorvane.candidate_vectors(sorvane.psk(8, 0.1), 3)[:, [0, 1, 2]], 1.5, 3, 12, 9, 2),
    ("K = 15 (4 candidates), extra columns of X", H2,
     np.hstack([QAM16_2[:15], np.full((15, 1), 2 + 1j)]), 0.4, 2, 50, 11, 5),
    ("real data", H2.real, QPSK2.real, 0.6, 2, 30, 13, 2),
    ("high SNR: underflowed rows", 40 * H2, QPSK2, 1e-3, 2, 20, 17, 2),
    ("sim_num 0 gives NaN", H2, QPSK2, 0.5, 2, 0, 3, None),
]

# How the module is handed a case's arrays: converted as the user might
# give them. complex64 data go to Octave as the same values in double.
CASE_INPUTS = {
    "2x2 QPSK": lambda H, X: (H.tolist(), X.tolist()),
    "4 x 2, Ns = 1, T = 2": lambda H, X: (np.asfortranarray(H), X[::-1][::-1]),
    "real data": lambda H, X: (H.real, X.real),
}
SINGLE = "2x2 16-QAM, complex64"
CASES.append((SINGLE, H2.astype(np.complex64).astype(np.complex128),
              QAM16_2.astype(np.complex64).astype(np.complex128), 0.1, 2, 30, 2, 2))
CASE_INPUTS[SINGLE] = lambda H, X: (H.astype(np.complex64), X.astype(np.complex64))


@pytest.fixture(scope="module")
def plug_in_bits(octave):
    """For every case: the bits of sorvane, sorvane_floor and sorvane_se
    (mi and se) after sorvane_seed, from one Octave run."""
    script = ["format long;"]
    for n, (name, H, X, noise_power, ns, sim_num, seed, batches) in enumerate(CASES):
        script.append(octave_matrix(f"H{n}", H, octave.folder))
        script.append(octave_matrix(f"X{n}", X, octave.folder))
        script.append(f"sorvane_seed({seed}); mi = sorvane(H{n}, X{n}, {noise_power!r}, {ns}, {sim_num});")
        script.append(f"lb = sorvane_floor(H{n}, X{n}, {noise_power!r}, {ns});")
        if batches:
            script.append(f"sorvane_seed({seed}); [m, s] = sorvane_se(H{n}, X{n}, {noise_power!r}, {ns}, "
                          f"{sim_num}, {batches});")
        else:
            script.append("m = 0; s = 0;")
        script.append(f"printf('{n} %s %s %s %s\\n', num2hex(mi), num2hex(lb), num2hex(m), num2hex(s));")
    out = {}
    for line in octave("\n".join(script)).splitlines():
        fields = line.split()
        if len(fields) == 5 and fields[0].isdigit():
            out[int(fields[0])] = fields[1:]
    assert len(out) == len(CASES)
    return out


# sim_num 0 warns as the plug-in prints (test_conventions.py).
@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
@pytest.mark.parametrize("n", range(len(CASES)), ids=[c[0] for c in CASES])
def test_same_bits_as_the_plug_ins(n, plug_in_bits):
    name, H, X, noise_power, ns, sim_num, seed, batches = CASES[n]
    Hin, Xin = CASE_INPUTS.get(name, lambda H, X: (H, X))(H, X)
    mi_bits, lb_bits, se_mi_bits, se_bits = plug_in_bits[n]
    assert bits(sorvane.mutual_information(Hin, Xin, noise_power, ns, sim_num, seed=seed)) == mi_bits
    assert bits(sorvane.lower_bound(Hin, Xin, noise_power, ns)) == lb_bits
    if batches:
        mi, se = sorvane.mutual_information_se(Hin, Xin, noise_power, ns, sim_num, batches, seed=seed)
        assert (bits(mi), bits(se)) == (se_mi_bits, se_bits)


def test_alphabets_equal_the_toolbox(octave):
    alphabets = {
        "qam(4)": sorvane.qam(4),
        "qam(16)": sorvane.qam(16),
        "qam(64)": sorvane.qam(64),
        "psk(2)": sorvane.psk(2),
        "psk(8)": sorvane.psk(8),
        "psk(8, 0.3)": sorvane.psk(8, 0.3),
        "candidate_vectors(psk(4), 3)": sorvane.candidate_vectors(sorvane.psk(4), 3),
        "candidate_vectors(qam(16), 2)": sorvane.candidate_vectors(sorvane.qam(16), 2),
    }
    script = "".join(f"a = {expr}; h = cellstr(num2hex([real(a(:)); imag(a(:))])); printf('%s ', h{{:}}); printf('\\n');\n"
                     for expr in alphabets)
    lines = octave(script).splitlines()
    assert len(lines) == len(alphabets)
    for (expr, a), line in zip(alphabets.items(), lines):
        ours = [bits(v) for v in np.concatenate([a.real.ravel(order="F"), a.imag.ravel(order="F")])]
        assert ours == line.split(), expr


def _nearest_pairs(c):
    """The pairs of labels (i, j), i < j, of points at the smallest distance."""
    d = np.abs(c[:, None] - c[None, :])
    nearest = d[d > 0].min()
    return [(i, j) for i in range(c.size) for j in range(i + 1, c.size) if np.isclose(d[i, j], nearest)]


@pytest.mark.parametrize("alphabet, plain", [
    (sorvane.qam(4, gray=True), sorvane.qam(4)),
    (sorvane.qam(16, gray=True), sorvane.qam(16)),
    (sorvane.qam(64, gray=True), sorvane.qam(64)),
    (sorvane.psk(2, gray=True), sorvane.psk(2)),
    (sorvane.psk(8, gray=True), sorvane.psk(8)),
    (sorvane.psk(16, 0.2, gray=True), sorvane.psk(16, 0.2)),
], ids=["qam4", "qam16", "qam64", "psk2", "psk8", "psk16"])
def test_gray_order_neighbours_differ_in_one_bit(alphabet, plain):
    # The same points, reordered.
    assert sorted(alphabet.tolist(), key=lambda z: (z.real, z.imag)) == \
        sorted(plain.tolist(), key=lambda z: (z.real, z.imag))
    pairs = _nearest_pairs(alphabet)
    assert len(pairs) >= alphabet.size - 1
    for i, j in pairs:
        assert bin(i ^ j).count("1") == 1, (i, j)


# noise_power as a 1-D array: result[j] is the j-th of consecutive plug-in
# calls after one sorvane_seed, each function with its own loop.
SWEEP = [0.5, 0.05, 2.0, 0.05]


@pytest.fixture(scope="module")
def sweep_bits(octave):
    """The bits of a loop of sorvane, sorvane_se, sorvane_gmi and
    sorvane_floor calls over SWEEP, each loop after sorvane_seed(9)."""
    script = [octave_matrix("H", H2, octave.folder), octave_matrix("X", QAM16_2, octave.folder),
              f"p = {SWEEP!r}; v = [];".replace(",", " "),
              "sorvane_seed(9); for j = 1:numel(p), v = [v; sorvane(H, X, p(j), 2, 30)]; end",
              "sorvane_seed(9); for j = 1:numel(p), [m, s] = sorvane_se(H, X, p(j), 2, 30, 3); v = [v; m; s]; end",
              "sorvane_seed(9); for j = 1:numel(p), [g, pb] = sorvane_gmi(H, X, p(j), 2, 30); v = [v; g; pb(:)]; end",
              "for j = 1:numel(p), v = [v; sorvane_floor(H, X, p(j), 2)]; end",
              "h = cellstr(num2hex(v)); printf('%s\\n', h{:});"]
    return octave("\n".join(script)).split()


@pytest.mark.parametrize("workers", [1, 3])
def test_a_noise_power_array_is_a_loop_of_plug_in_calls(workers, sweep_bits):
    p = np.array(SWEEP)
    mi = sorvane.mutual_information(H2, QAM16_2, p, 2, 30, seed=9, workers=workers)
    m, s = sorvane.mutual_information_se(H2, QAM16_2, list(SWEEP), 2, 30, 3, seed=9, workers=workers)
    g, per_bit = sorvane.gmi(H2, QAM16_2, tuple(SWEEP), 2, 30, seed=9, workers=workers)
    lb = sorvane.lower_bound(H2, QAM16_2, p, 2, workers=workers)
    for a in (mi, m, s, g, lb):
        assert isinstance(a, np.ndarray) and a.dtype == np.float64 and a.shape == (len(SWEEP),)
    assert per_bit.shape == (len(SWEEP), 8)
    ours = list(mi) + [v for pair in zip(m, s) for v in pair] + \
        [v for j in range(len(SWEEP)) for v in [g[j], *per_bit[j]]] + list(lb)
    assert [bits(v) for v in ours] == sweep_bits
    # One value in a 1-D array gives an array of one result; a 0-d array a
    # number, as a float does.
    one = sorvane.mutual_information(H2, QAM16_2, [0.5], 2, 30, seed=9)
    assert isinstance(one, np.ndarray) and one.shape == (1,) and bits(one[0]) == sweep_bits[0]
    assert isinstance(sorvane.lower_bound(H2, QAM16_2, np.array(0.5), 2), float)


# sorvane_mmse: name, H, X, noise_power, ns, sim_num, seed.
MMSE_CASES = [
    ("2x2 QPSK", H2, QPSK2, 0.5, 2, 53, 1),
    ("2x2 16-QAM at 10 dB", H2, QAM16_2, 0.1, 2, 40, 20261223),
    ("4 x 2, Ns = 1, T = 2", H42, sorvane.candidate_vectors(sorvane.psk(4), 2), 0.2, 1, 37, 5),
    ("4 x 3, 8-PSK, Ns = 3", H43, sorvane.candidate_vectors(sorvane.psk(8, 0.1), 3), 1.5, 3, 9, 9),
    ("K = 15 (4 candidates), extra columns of X", H2,
     np.hstack([QAM16_2[:15], np.full((15, 1), 2 + 1j)]), 0.4, 2, 21, 11),
    ("high SNR: underflowed rows", 40 * H2, QPSK2, 1e-3, 2, 20, 17),
    ("one draw", H2, QAM16_2, 0.3, 2, 1, 7),
    ("sim_num 0 gives NaN", H2, QPSK2, 0.5, 2, 0, 3),
]


def _E_bits(E):
    """E's bits as Octave prints [real(E(:)); imag(E(:))]: column-major."""
    return [bits(v) for v in np.concatenate([E.real.ravel(order="F"), E.imag.ravel(order="F")])]


@pytest.fixture(scope="module")
def mmse_bits(octave):
    """For every case: whether sorvane_mmse's E is complex in Octave, the
    bits of its one-output mi and of mi and E after sorvane_seed, from one
    Octave run."""
    script = []
    for n, (_, H, X, noise_power, ns, sim_num, seed) in enumerate(MMSE_CASES):
        script.append(octave_matrix(f"H{n}", H, octave.folder))
        script.append(octave_matrix(f"X{n}", X, octave.folder))
        script.append(f"sorvane_seed({seed}); [mi, E] = sorvane_mmse(H{n}, X{n}, {noise_power!r}, {ns}, {sim_num});")
        script.append(f"sorvane_seed({seed}); mi1 = sorvane_mmse(H{n}, X{n}, {noise_power!r}, {ns}, {sim_num});")
        script.append(f"h = cellstr(num2hex([mi1; mi; real(E(:)); imag(E(:))])); printf('{n} %d ', iscomplex(E)); "
                      "printf('%s ', h{:}); printf('\\n');")
    return numbered_rows(octave("\n".join(script)), len(MMSE_CASES))


@pytest.mark.filterwarnings("ignore:Nan occours:RuntimeWarning")
@pytest.mark.parametrize("workers", [1, 3])
@pytest.mark.parametrize("n", range(len(MMSE_CASES)), ids=[c[0] for c in MMSE_CASES])
def test_mmse_has_the_bits_of_the_plug_in(n, workers, mmse_bits):
    _, H, X, noise_power, ns, sim_num, seed = MMSE_CASES[n]
    mi, E = sorvane.mmse(H, X, noise_power, ns, sim_num, seed=seed, workers=workers)
    narrowed = mmse_bits[n][0] == "0"
    expected = mmse_bits[n][1:]
    assert expected[0] == expected[1] == bits(mi)
    ours = _E_bits(E)
    if narrowed:
        # Octave keeps a complex matrix whose imaginary parts are all zero
        # as a real one: its imaginary parts read +0, the signs of E's
        # zeros (-0 below the diagonal, the conjugate of +0) are lost.
        assert not E.imag.any()
        Np = E.shape[0]
        ours[Np * Np:] = expected[2 + Np * Np:]
    assert ours == expected[2:]


# The toolbox's design functions: the same algorithm
# text in Octave and in the module, so the same bits after the same seed;
# the waterfilling precoder to rounding and each column up to its phase
# (both take LAPACK's SVD, through different routines).
DESIGN_CALLS = [
    ("gradient, 2x2 QPSK", "[m, G] = sorvane_gradient(H, X4, 0.5, 2, 40); v = [m; real(G(:)); imag(G(:))];",
     lambda: (lambda r: [r[0], *r[1].real.ravel(order="F"), *r[1].imag.ravel(order="F")])(
         sorvane.gradient(H2, QPSK2, 0.5, 2, 40, seed=SEED))),
    ("gradient, 4 x 3, Ns = 1, T = 3", "[m, G] = sorvane_gradient(H43, X43, 1.5, 1, 12); "
     "v = [m; real(G(:)); imag(G(:))];",
     lambda: (lambda r: [r[0], *r[1].real.ravel(order="F"), *r[1].imag.ravel(order="F")])(
         sorvane.gradient(H43, sorvane.candidate_vectors(sorvane.qam(4), 3), 1.5, 1, 12, seed=SEED))),
    ("precoder, 2x2 QPSK, 6 iterations",
     "[P, h] = sorvane_precoder(H, X4, 0.3, 2, 60, 'iterations', 6, 'seed', 5); v = [real(P(:)); imag(P(:)); h(:)];",
     lambda: (lambda r: [*r[0].real.ravel(order="F"), *r[0].imag.ravel(order="F"), *r[1]])(
         sorvane.precoder(H2, QPSK2, 0.3, 2, 60, iterations=6, seed=5))),
    ("mercury_waterfilling, QPSK, gains 1 and 0.3",
     "[p, r] = mercury_waterfilling([1 0.3], qam(4), 3, 'sim_num', 200, 'seed', 2); v = [p(:); r];",
     lambda: (lambda r: [*r[0], r[1]])(sorvane.mercury_waterfilling([1, 0.3], sorvane.qam(4), 3, sim_num=200, seed=2))),
]
SEED = 8


@pytest.fixture(scope="module")
def design_bits(octave):
    """The bits of the toolbox's design functions for DESIGN_CALLS."""
    script = [octave_matrix("H", H2, octave.folder), octave_matrix("H43", H43, octave.folder),
              "X4 = candidate_vectors(qam(4), 2); X43 = candidate_vectors(qam(4), 3);"]
    for n, (_, call, _) in enumerate(DESIGN_CALLS):
        script.append(f"sorvane_seed({SEED}); {call} "
                      f"h = cellstr(num2hex(v)); printf('{n} '); printf('%s ', h{{:}}); printf('\\n');")
    return numbered_rows(octave("\n".join(script)), len(DESIGN_CALLS))


@pytest.mark.parametrize("n", range(len(DESIGN_CALLS)), ids=[c[0] for c in DESIGN_CALLS])
def test_design_functions_have_the_toolbox_bits(n, design_bits):
    assert [bits(v) for v in DESIGN_CALLS[n][2]()] == design_bits[n]


def test_waterfilling_precoder_equals_the_toolbox_to_rounding(octave):
    cases = [("[2 1; 1 1]", np.array([[2.0, 1.0], [1.0, 1.0]]), 0.3, 2.0), ("H43", H43, 1.5, 3.0)]
    script = [octave_matrix("H43", H43, octave.folder)]
    for n, (expr, _, noise_power, power) in enumerate(cases):
        script.append(f"P = waterfilling_precoder({expr}, {noise_power!r}, {power!r}); "
                      f"printf('{n} '); printf('%.17g ', [real(P(:)); imag(P(:))]); printf('\\n');")
    rows = numbered_rows(octave("\n".join(script)), len(cases))
    for n, (_, H, noise_power, power) in enumerate(cases):
        P = sorvane.waterfilling_precoder(H, noise_power, power)
        values = np.array([float(v) for v in rows[n]])
        theirs = (values[:P.size] + 1j * values[P.size:]).reshape(P.shape, order="F")
        # Column by column, up to the unit phase an SVD leaves free.
        for k in range(P.shape[1]):
            z = np.vdot(P[:, k], theirs[:, k])
            turn = z / abs(z) if abs(z) > 0 else 1.0
            assert np.allclose(P[:, k] * turn, theirs[:, k], rtol=0, atol=1e-12), (P, theirs)


# sorvane_measured: name, Y (M x n), sent (0-based), X, ns, options as
# measured_rates takes them (noise and channel matrices as arrays).
def _measured_data():
    r = np.random.default_rng(34)
    X16 = sorvane.candidate_vectors(sorvane.qam(16), 2)
    sent = r.integers(0, 256, 300)
    n = 0.2 * (r.standard_normal((2, 300)) + 1j * r.standard_normal((2, 300)))
    Y22 = H2 @ X16[sent].T + n
    Q1 = sorvane.candidate_vectors(sorvane.qam(4), 1)
    s1 = r.integers(0, 4, 80)
    Y11 = 0.8 * Q1[s1].T + 0.3 * (r.standard_normal((1, 80)) + 1j * r.standard_normal((1, 80)))
    X42 = sorvane.candidate_vectors(sorvane.psk(4), 2)
    s4 = r.integers(0, 16, 50)
    Y5 = np.vstack([H42 @ X42[s4].T, np.full((1, 50), np.nan)])
    Y5[:4] += 0.4 * (r.standard_normal((4, 50)) + 1j * r.standard_normal((4, 50)))
    A = r.standard_normal((5, 5)) + 1j * r.standard_normal((5, 5))
    Sigma = A @ A.conj().T / 5 + np.eye(5)
    Sigma = (Sigma + Sigma.conj().T) / 2
    Yx = np.array(Y22[:, :60])
    Yx[1, 7], Yx[0, 30] = np.nan, complex(np.inf, 0)
    p4 = sorvane.maxwell_boltzmann(sorvane.qam(4), 0.3)
    return [
        ("2x2 16-QAM, H and Sigma estimated, batches", Y22, sent, X16, 2, {"batches": 4}),
        ("2x2 16-QAM, diagonal noise, s optimised", Y22, sent, X16, 2, {"noise": "diagonal", "s": "optimise"}),
        ("SISO QPSK, scalar noise, channel given, priors, labels", Y11, s1, Q1, 1,
         {"noise": "scalar", "channel": np.array([[0.8 + 0.1j]]), "probs": p4, "labels": [3, 1, 0, 2], "s": 1.5}),
        ("5 x 2, Ns = 1, T = 2 (M' = 4): noise and channel given", Y5, s4, X42, 1,
         {"noise": Sigma, "channel": np.vstack([H42, [[1, 2]]]), "batches": 5}),
        ("exclusion, full noise", Yx, sent[:60], X16, 2, {"nonfinite": "exclude", "batches": 3}),
    ]


MEASURED_CASES = _measured_data()
MEASURED_SCALARS = ("mi", "gmi", "ngmi", "s", "samples")


def _octave_value(name, v, folder):
    """An Octave statement making v (a str, a number or an array) the
    variable `name`, and its text in the call."""
    if isinstance(v, str):
        return "", f"'{v}'"
    a = np.asarray(v)
    if a.dtype.kind in "iuf" and a.ndim <= 1:
        return f"{name} = [{' '.join(repr(float(x)) for x in a.ravel())}];\n", name
    return octave_matrix(name, a, folder), name


@pytest.fixture(scope="module")
def measured_bits(octave):
    """For every case: the bits of sorvane_measured's scalars, per_bit,
    whether channel and noise are complex in Octave, their parts
    (column-major) and with batches the standard errors."""
    script = []
    for n, (_, Y, sent, X, ns, options) in enumerate(MEASURED_CASES):
        script.append(octave_matrix(f"Y{n}", Y, octave.folder))
        script.append(octave_matrix(f"X{n}", X, octave.folder))
        script.append(f"sent{n} = [{' '.join(str(int(k) + 1) for k in sent)}];")
        args = []
        for k, (key, value) in enumerate(options.items()):
            made, text = _octave_value(f"o{n}_{k}", value, octave.folder)
            script.append(made)
            args += [f"'{key}'", text]
        script.append(f"r = sorvane_measured(Y{n}, sent{n}, X{n}, {ns}{''.join(', ' + a for a in args)});")
        script.append("v = [r.mi; r.gmi; r.ngmi; r.s; r.samples; r.per_bit(:)];")
        script.append("if isfield(r, 'mi_se'), v = [v; r.mi_se; r.gmi_se; r.ngmi_se]; end")
        script.append("v = [v; real(r.channel(:)); imag(r.channel(:)); real(r.noise(:)); imag(r.noise(:))];")
        script.append(f"h = cellstr(num2hex(v)); printf('{n} %d %d ', iscomplex(r.channel), iscomplex(r.noise)); "
                      "printf('%s ', h{:}); printf('\\n');")
    return numbered_rows(octave("\n".join(script)), len(MEASURED_CASES))


@pytest.mark.parametrize("n", range(len(MEASURED_CASES)), ids=[c[0] for c in MEASURED_CASES])
def test_measured_has_the_bits_of_the_plug_in(n, measured_bits):
    _, Y, sent, X, ns, options = MEASURED_CASES[n]
    r = sorvane.measured_rates(Y, sent, X, ns, **options)
    expected = measured_bits[n]
    complex_parts = [expected[0] == "1", expected[1] == "1"]
    ours = [bits(getattr(r, f)) for f in MEASURED_SCALARS] + [bits(v) for v in r.per_bit]
    if r.mi_se is not None:
        ours += [bits(r.mi_se), bits(r.gmi_se), bits(r.ngmi_se)]
    for matrix, is_complex in ((r.channel, complex_parts[0]), (r.noise, complex_parts[1])):
        imag = matrix.imag.ravel(order="F")
        # A complex matrix whose imaginary parts are all zero is real in
        # Octave: its imaginary parts read +0.
        if not is_complex:
            assert not imag.any()
            imag = np.zeros_like(imag)
        ours += [bits(v) for v in matrix.real.ravel(order="F")] + [bits(v) for v in imag]
    assert ours == expected[2:]
