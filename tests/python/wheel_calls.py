"""A table of calls of the installed package and the same calls of the
plug-ins, for comparing an installed wheel with the Octave plug-ins bit for
bit on any interpreter from 3.8 on. Each result is printed as "NAME VALUE",
the value as float.hex writes it.

    python wheel_calls.py            the package's results (NumPy needed)
    python wheel_calls.py octave     the Octave script of the same calls,
                                     which prints "NAME BITS" (num2hex)
    python wheel_calls.py hex FILE   that script's output as float.hex lines

The package is imported only for the first form, so that the other two run
with the source tree's package out of sight."""

import struct
import sys

H = "[[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]]"
H_OCTAVE = "complex([0.9 0.3; -0.2 1.1], [0.2 -0.4; 0.5 -0.1])"

# name, the package's call, the plug-ins' call (Octave), the number of
# values. X16 and X4 are 16-QAM and QPSK candidates on 2 antennas, XG the
# Gray-labelled 16-QAM ones. The library's threads (workers) give the bits
# of one.
CALLS = [
    ("mutual_information", "[sorvane.mutual_information(H, X16, 0.1, 2, 100, seed=4)]",
     "sorvane_seed(4); v = sorvane(H, X16, 0.1, 2, 100);", 1),
    ("mutual_information_3_workers", "[sorvane.mutual_information(H, X16, 0.1, 2, 100, seed=4, workers=3)]",
     "sorvane_seed(4); v = sorvane(H, X16, 0.1, 2, 100);", 1),
    ("lower_bound", "[sorvane.lower_bound(H, X16, 0.1, 2)]",
     "v = sorvane_floor(H, X16, 0.1, 2);", 1),
    ("mutual_information_se", "sorvane.mutual_information_se(H, X4, 0.4, 2, 200, 4, seed=7)",
     "sorvane_seed(7); [m, s] = sorvane_se(H, X4, 0.4, 2, 200, 4); v = [m s];", 2),
    ("gmi", "(lambda g: [g[0]] + list(g[1]))(sorvane.gmi(H, XG, 0.1, 2, 60, seed=5))",
     "sorvane_seed(5); [g, b] = sorvane_gmi(H, XG, 0.1, 2, 60); v = [g b];", 9),
    ("mmse_2_workers", "(lambda r: [r[0], *r[1].real.ravel(order='F'), *r[1].imag.ravel(order='F')])("
     "sorvane.mmse(H, X16, 0.1, 2, 60, seed=4, workers=2))",
     "sorvane_seed(4); [m, E] = sorvane_mmse(H, X16, 0.1, 2, 60); v = [m; real(E(:)); imag(E(:))];", 9),
    ("maxwell_boltzmann", "sorvane.maxwell_boltzmann(sorvane.qam(16, gray=True), 0.8)",
     "v = maxwell_boltzmann(qam(16, 'gray'), 0.8);", 16),
    ("maxwell_boltzmann_for_entropy", "(lambda r: list(r[0]) + [r[1]])(sorvane.maxwell_boltzmann_for_entropy("
     "sorvane.qam(16), 3.3))", "[p, nu] = maxwell_boltzmann_for_entropy(qam(16), 3.3); v = [p; nu];", 17),
    ("candidate_probs", "sorvane.candidate_probs([0.1, 0.2, 0.3, 0.4], 2)",
     "v = candidate_probs([0.1 0.2 0.3 0.4], 2);", 16),
    ("rates_draws", "rate_values(sorvane.rates(H, XG, 0.1, 2, draws=50, batches=5, probs=PG, seed=3))",
     "sorvane_seed(3); v = rate_values(sorvane_rates(H, XG, 0.1, 2, 'draws', 50, 'batches', 5, 'probs', PG));",
     16),
    ("rates_quadrature_4_workers", "rate_values(sorvane.rates(H, X4, 0.3, 2, quadrature=4, probs=P4, "
     "rates=('mi', 'bound'), workers=4))",
     "v = rate_values(sorvane_rates(H, X4, 0.3, 2, 'quadrature', 4, 'probs', P4, 'rates', {'mi', 'bound'}));", 3),
    ("measured_rates", "rate_values(sorvane.measured_rates(YM, SM, X4, 2, batches=4))",
     "v = rate_values(sorvane_measured(YM, SM + 1, X4, 2, 'batches', 4));", 28),
]

# XG's priors: Maxwell-Boltzmann on each antenna; X4's: a point mass of
# one candidate's weight on every fourth.
PG = "sorvane.candidate_probs(sorvane.maxwell_boltzmann(sorvane.qam(16, gray=True), 0.8), 2)"
PG_OCTAVE = "candidate_probs(maxwell_boltzmann(qam(16, 'gray'), 0.8), 2)"
P4 = "[0.25 if k % 4 == 1 else 0.0 for k in range(16)]"
P4_OCTAVE = "0.25 * (mod(0:15, 4) == 1)"
# 24 samples of two receive dimensions, exact in both languages, and the
# QPSK pairs sent with them (0-based).
YM = "np.array([[((7 * k + 3 * r) % 11 - 5) / 4 + 1j * ((5 * k + r) % 9 - 4) / 4 for k in range(24)] for r in range(2)])"
YM_OCTAVE = "complex([mod(7 * (0:23), 11) - 5; mod(7 * (0:23) + 3, 11) - 5] / 4, [mod(5 * (0:23), 9) - 4; mod(5 * (0:23) + 1, 9) - 4] / 4)"
SM = "np.array([7 * k % 16 for k in range(24)])"
SM_OCTAVE = "mod(7 * (0:23), 16)"


def rate_values(r):
    """A Rates' or a Measured's values in its fields' order, as the Octave
    rate_values gives a struct's: a complex field's real parts, then its
    imaginary parts, in column order."""
    import numpy as np

    values = []
    for name in r.__dataclass_fields__:
        v = getattr(r, name)
        if v is None:
            continue
        a = np.asarray(v)
        values += [float(x) for x in a.real.ravel(order="F")]
        if a.dtype.kind == "c":
            values += [float(x) for x in a.imag.ravel(order="F")]
    return values


RATE_VALUES_OCTAVE = """function v = rate_values(r)
  f = fieldnames(r);
  v = [];
  for k = 1:numel(f)
    v = [v; real(r.(f{k})(:))];
    if iscomplex(r.(f{k}))
      v = [v; imag(r.(f{k})(:))];
    end
  end
end"""


def package_values():
    import numpy as np
    import sorvane

    names = {"np": np, "sorvane": sorvane, "H": np.array(eval(H))}
    names["X16"] = sorvane.candidate_vectors(sorvane.qam(16), 2)
    names["X4"] = sorvane.candidate_vectors(sorvane.qam(4), 2)
    names["XG"] = sorvane.candidate_vectors(sorvane.qam(16, gray=True), 2)
    names["PG"], names["P4"], names["rate_values"] = eval(PG, names), eval(P4), rate_values
    names["YM"], names["SM"] = eval(YM, names), eval(SM, names)
    print(f"# sorvane {sorvane.__version__} from {sorvane.__file__}, NumPy {np.__version__}, "
          f"Python {sys.version.split()[0]}", file=sys.stderr)
    for name, call, _, count in CALLS:
        values = [float(v) for v in eval(call, names)]
        assert len(values) == count, (name, values)
        print(name, " ".join(v.hex() for v in values))


def octave_script():
    lines = [f"H = {H_OCTAVE};", "X16 = candidate_vectors(qam(16), 2);", "X4 = candidate_vectors(qam(4), 2);",
             "XG = candidate_vectors(qam(16, 'gray'), 2);", f"PG = {PG_OCTAVE};", f"P4 = {P4_OCTAVE};",
             f"YM = {YM_OCTAVE};", f"SM = {SM_OCTAVE};"]
    for name, _, call, count in CALLS:
        lines.append(call)
        lines.append(f"assert(numel(v) == {count}); s = '{name}';")
        lines.append("for k = 1:numel(v), s = [s ' ' num2hex(v(k))]; end, disp(s)")
    # A script file's functions follow its first statement (Octave).
    print("1;\n" + RATE_VALUES_OCTAVE + "\n" + "\n".join(lines))


def as_float_hex(path):
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) > 1 and fields[0] in [c[0] for c in CALLS]:
                values = [struct.unpack(">d", bytes.fromhex(b))[0] for b in fields[1:]]
                print(fields[0], " ".join(v.hex() for v in values))


if __name__ == "__main__":
    if sys.argv[1:] == ["octave"]:
        octave_script()
    elif sys.argv[1:2] == ["hex"]:
        as_float_hex(sys.argv[2])
    else:
        package_values()
