"""bitwise_mi_from_llrs: exact values of perfect, zero, infinite and
confidently wrong LLRs; a case worked by hand; the other convention
against the negated LLRs bit for bit; the exact posterior LLRs of BPSK over
real Gaussian noise against the channel's mutual information by
Gauss-Hermite quadrature; the toolbox's values in Octave; the refusals."""

import math
import struct

import numpy as np
import pytest

import sorvane
from conftest import bits as hex_bits
from conftest import numbered_rows, octave_matrix

f = sorvane.bitwise_mi_from_llrs

# llrs, bits, per_bit and mi exactly. A perfect LLR has z = -|lambda|:
# max(z, 0) = 0 and exp(-|z|) = 0, a term of 0; an LLR of 0 has the term
# (0 + log1p(1)) / log(2) = 1; half of each gives 1/2. In the int8 row the
# terms of 127 with b = 0 and -128 with b = 1 are below 1e-55 and leave the
# first term's 1 unchanged: the sum is 1, per_bit 1 - 1/3. In the last row
# the terms of 38 with b = 0, about 4.6e-17, are below half an ulp of 1:
# added in increasing index after the first term's 1, each leaves the sum
# at 1, while any other grouping (NumPy's pairwise sum) adds their 4.6e-14
# first and makes the sum larger than 1.
EXACT = [
    ([1e300, -1e300, 1e300], [0, 1, 0], [1.0], 1.0),
    ([[math.inf, -math.inf], [-1e300, 1e300]], np.array([[0, 1], [1, 0]], dtype=bool), [1.0, 1.0], 2.0),
    ([0.0, 0.0, -0.0], [0, 1, 1], [0.0], 0.0),
    ([[0.0, 1e300], [-math.inf, 0.0]], [[0, 0], [1, 1]], [0.5, 0.5], 1.0),
    ([[-1e300], [0.0], [math.inf]], [[1], [0], [0]], [1.0, 0.0, 1.0], 2.0),
    ([math.inf, -math.inf, 1e300], [1, 0, 0], [-math.inf], -math.inf),
    (np.array([0, 127, -128], dtype=np.int8), [0.0, 0.0, 1.0], [1 - 1 / 3], 1 - 1 / 3),
    ([0.0] + [38.0] * 1000, [0] * 1001, [1 - 1 / 1001], 1 - 1 / 1001),
]


@pytest.mark.parametrize("llrs, b, per_bit, mi", EXACT, ids=range(len(EXACT)))
def test_exact_values(llrs, b, per_bit, mi):
    got, got_per_bit = f(llrs, b)
    assert type(got) is float and got_per_bit.dtype == np.float64 and got_per_bit.shape == (len(per_bit),)
    assert [hex_bits(v) for v in got_per_bit] == [hex_bits(v) for v in per_bit]
    assert hex_bits(got) == hex_bits(mi)


def test_confidently_wrong_llrs_give_a_finite_large_negative_rate():
    # lambda = 1e300 with b = 1: the term 1e300 / log(2); with one perfect
    # sample beside it, per_bit = 1 - 1e300 / (2 log 2), about -7.2e299.
    mi, per_bit = f([1e300, 1e300], [1, 0])
    wrong = 1 - 1e300 / (2 * math.log(2))
    assert math.isfinite(mi) and mi == per_bit[0]
    assert abs(mi - wrong) <= 4 * np.spacing(abs(wrong))


def test_a_case_worked_by_hand():
    # lambda = log 3 with b = 0 is P(b = 0) = 3/4: the term log2(1 + 1/3) =
    # log2(4/3), per_bit 1 - log2(4/3) = log2(3) - 1; -log 3 with b = 1 the
    # same. Second row: one right, one wrong, 1 - (log2(4/3) + log2(4)) / 2.
    l3 = math.log(3)
    mi, per_bit = f([[l3, -l3], [l3, l3]], [[0, 1], [1, 0]])
    by_hand = [math.log2(3) - 1, 1 - (math.log2(4 / 3) + 2) / 2]
    assert np.allclose(per_bit, by_hand, rtol=0, atol=1e-15)
    assert abs(mi - sum(by_hand)) <= 2e-15


def test_the_other_convention_is_the_negated_llrs_bit_for_bit():
    rng = np.random.default_rng(7)
    extremes = np.array([[0.0, -0.0, math.inf], [-math.inf, 1e300, -1e300], [1e-300, -5e-324, 0.0]]).T
    llrs = np.hstack([8 * rng.standard_normal((3, 200)), extremes])
    b = rng.random((3, 203)) < 0.5
    mi0, per_bit0 = f(-llrs, b)
    mi1, per_bit1 = f(llrs, b, convention="log_p1_over_p0")
    mi2, per_bit2 = f(-llrs, b.astype(np.float64), convention="log_p0_over_p1")
    assert hex_bits(mi0) == hex_bits(mi1) == hex_bits(mi2)
    assert [hex_bits(v) for v in per_bit0] == [hex_bits(v) for v in per_bit1] == [hex_bits(v) for v in per_bit2]
    assert np.all(f(llrs, b)[1] != per_bit1)


def test_input_types_and_shapes():
    llrs = [[3.0, -2.0, 0.5], [-1.0, 4.0, 7.0]]
    b = [[0, 1, 1], [1, 0, 0]]
    mi, per_bit = f(np.array(llrs), np.array(b, dtype=np.float64))
    for other in [(np.array(llrs, dtype=np.float32), np.array(b, dtype=np.uint8)),
                  (np.asfortranarray(llrs), np.array(b, dtype=bool)), (llrs, b)]:
        got, got_per_bit = f(*other)
        assert hex_bits(got) == hex_bits(mi) and [hex_bits(v) for v in got_per_bit] == [hex_bits(v) for v in per_bit]
    # A 1-D array is one bit position: the first row alone.
    one, one_per_bit = f(llrs[0], b[0])
    assert one_per_bit.shape == (1,) and hex_bits(one) == hex_bits(per_bit[0])
    # A column is one sample of each of its bit positions.
    assert f(np.array([[3.0], [-1.0]]), [[0], [1]])[1].shape == (2,)


def bpsk_mi(s2, nodes=200):
    """The mutual information in bits of y = x + w, x = +-1 uniform,
    w ~ N(0, s2): by symmetry 1 - E log2(1 + exp(-2 (1 + w) / s2)), the
    expectation by Gauss-Hermite quadrature (w = sqrt(2 s2) u, weight
    exp(-u^2) / sqrt(pi)); the integrand is smooth and grows linearly, so
    the rule converges fast (200 nodes against 100 differ by 2e-12 at
    s2 = 0.5, far below the standard errors it is held against)."""
    u, w = np.polynomial.hermite.hermgauss(nodes)
    z = -2 * (1 + math.sqrt(2 * s2) * u) / s2
    softplus = np.maximum(z, 0) + np.log1p(np.exp(-np.abs(z)))
    return 1 - float(np.dot(w, softplus)) / math.sqrt(math.pi) / math.log(2)


def test_the_quadrature_reference_has_converged():
    for s2 in (0.5, 1.0, 4.0):
        assert abs(bpsk_mi(s2, 200) - bpsk_mi(s2, 100)) < 1e-10
    # At s2 = 1 (0 dB) the BPSK channel carries 0.486 bits.
    assert abs(bpsk_mi(1.0) - 0.486) < 5e-4


def test_exact_posterior_llrs_of_bpsk_give_its_mutual_information():
    # y = x + w, x = 1 - 2b, w ~ N(0, s2): the posterior LLR is 2y / s2.
    # One row a noise variance (3 dB, 0 dB, -6 dB), n samples each; each
    # per_bit and mi within four standard errors (the spread of the
    # samples' terms over sqrt(n)).
    s2 = np.array([[0.5], [1.0], [4.0]])
    n = 1_000_000
    rng = np.random.default_rng(34)
    b = rng.random((3, n)) < 0.5
    y = (1 - 2 * b) + np.sqrt(s2) * rng.standard_normal((3, n))
    mi, per_bit = f(2 * y / s2, b)
    z = -(1 - 2 * b) * (2 * y / s2)
    se = np.std(np.log2(1 + np.exp(z)), axis=1, ddof=1) / math.sqrt(n)
    reference = np.array([bpsk_mi(float(v)) for v in s2.ravel()])
    assert np.all(np.abs(per_bit - reference) <= 4 * se), (per_bit, reference, se)
    assert abs(mi - reference.sum()) <= 4 * math.sqrt(float(np.sum(se**2)))


def test_the_toolbox_gives_the_same_values(octave):
    # Random LLRs over many magnitudes with the extremes: NumPy's exp and
    # log1p against the platform's, within 1e-14 relative.
    rng = np.random.default_rng(11)
    llrs = rng.standard_normal((4, 500)) * 10.0 ** rng.uniform(-3, 3, (4, 500))
    llrs[:, :6] = [[0.0, -0.0, math.inf, -math.inf, 1e300, -1e300]] * 4
    b = (rng.random((4, 500)) < 0.5).astype(np.float64)
    b[:, :6] = [[0, 1, 0, 1, 0, 1]] * 4
    b[3, 4] = 1.0   # one confidently wrong 1e300 in the last row
    cases = [(llrs, b, "log_p0_over_p1"), (llrs, b, "log_p1_over_p0"), (llrs[1, :], b[1, :], "log_p0_over_p1")]
    script = ""
    for j, (L, B, convention) in enumerate(cases):
        script += octave_matrix(f"L{j}", np.atleast_2d(L), octave.folder)
        script += octave_matrix(f"B{j}", np.atleast_2d(B), octave.folder)
        script += (f"[mi, per_bit] = bitwise_mi_from_llrs(real(L{j}), real(B{j}), 'convention', '{convention}');\n"
                   f"printf('{j} %s', num2hex(mi));\n"
                   "for k = 1:numel(per_bit), printf(' %s', num2hex(per_bit(k))); end; printf('\\n');\n")
    printed = octave(script)
    rows = numbered_rows(printed, len(cases))
    for j, (L, B, convention) in enumerate(cases):
        mi, per_bit = f(L, B, convention=convention)
        theirs = [struct.unpack(">d", bytes.fromhex(h))[0] for h in rows[j]]
        ours = [mi] + list(per_bit)
        assert np.allclose(ours, theirs, rtol=1e-14, atol=0), (j, ours, theirs)
    assert rows[0][1:] != rows[1][1:]


E = "bitwise_mi_from_llrs: "
VALUES = "convention must be 'log_p0_over_p1' or 'log_p1_over_p0'"
REFUSALS = [
    (lambda: f(np.ones((2, 3)), np.ones((3, 2))), ValueError,
     "llrs and bits must have the same shape: llrs is (2, 3), bits is (3, 2)"),
    (lambda: f([1, 2, 3], [0, 1]), ValueError, "llrs and bits must have the same shape: llrs is (3,), bits is (2,)"),
    (lambda: f(np.ones((2, 2, 2)), np.ones((2, 2, 2))), ValueError, "llrs must be a 1-D or 2-D array, not 3-D"),
    (lambda: f(1.0, 0), ValueError, "llrs must be a 1-D or 2-D array, not 0-D"),
    (lambda: f([1.0], 0), ValueError, "bits must be a 1-D or 2-D array, not 0-D"),
    (lambda: f([], []), ValueError, "llrs and bits must not be empty"),
    (lambda: f(np.zeros((3, 0)), np.zeros((3, 0))), ValueError, "llrs and bits must not be empty"),
    (lambda: f([1, 2], [0, 2]), ValueError, "bits must be 0 or 1"),
    (lambda: f([1, 2], [0, -1]), ValueError, "bits must be 0 or 1"),
    (lambda: f([1, 2], [0, 0.5]), ValueError, "bits must be 0 or 1"),
    (lambda: f([1, 2], [0, math.nan]), ValueError, "bits must be 0 or 1"),
    (lambda: f([1, math.nan], [0, 1]), ValueError, "llrs must not be NaN"),
    (lambda: f(np.array([math.nan, 1], dtype=np.float32), [0, 1]), ValueError, "llrs must not be NaN"),
    (lambda: f([1 + 0j, 2], [0, 1]), TypeError, "llrs must be real, not complex"),
    (lambda: f([1, 2], [0j, 1]), TypeError, "bits must be real, not complex"),
    (lambda: f(["a", "b"], [0, 1]), TypeError, "llrs must be an array of numbers, not an array of <U1"),
    (lambda: f([True, False], [0, 1]), TypeError, "llrs must be an array of numbers, not an array of bool"),
    (lambda: f([1, 2], "01"), TypeError, "bits must be an array of numbers, not str"),
    (lambda: f([1, 2], [0, 1], convention="log_p0_over_p2"), ValueError, VALUES + ", not 'log_p0_over_p2'"),
    (lambda: f([1, 2], [0, 1], convention="LOG_P1_OVER_P0"), ValueError, VALUES + ", not 'LOG_P1_OVER_P0'"),
    (lambda: f([1, 2], [0, 1], convention=1), TypeError, "convention must be a str, not int"),
    (lambda: f([1, 2], [0, 1], "log_p1_over_p0"), TypeError, None),
    (lambda: f([1, 2], [0, 1], sign="log_p1_over_p0"), TypeError, None),
]


@pytest.mark.parametrize("call, exception, text", REFUSALS, ids=range(len(REFUSALS)))
def test_refusals(call, exception, text):
    with pytest.raises(exception) as caught:
        call()
    if text is not None:
        assert str(caught.value) == text
