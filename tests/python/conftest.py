"""What the Python tests share: the module from the build folder, and GNU
Octave with the built plug-ins as the reference host. CTest sets
SORVANE_BUILD_DIR and PYTHONPATH (to SORVANE_BUILD_DIR/python)."""

import os
import shutil
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ.get("SORVANE_BUILD_DIR", SOURCE_DIR / "build"))
OCTAVE = os.environ.get("OCTAVE_CLI") or shutil.which("octave-cli")


def bits(x):
    """The IEEE-754 bits of a double as Octave's num2hex writes them."""
    return struct.pack(">d", float(x)).hex()


def octave_matrix(name, a, folder):
    """Octave statements that load the complex matrix a, stored as complex,
    from raw doubles written into folder: the exact values, no printing."""
    a = np.asarray(a, dtype=np.complex128)
    if a.ndim == 1:
        a = a.reshape(-1, 1)
    path = Path(folder) / f"{name}.bin"
    np.concatenate([a.real.ravel(order="F"), a.imag.ravel(order="F")]).astype("<f8").tofile(path)
    rows, cols = a.shape
    return (f"fid = fopen('{path}', 'r'); v = fread(fid, Inf, 'double'); fclose(fid);\n"
            f"{name} = complex(reshape(v(1:{rows * cols}), {rows}, {cols}), "
            f"reshape(v({rows * cols + 1}:end), {rows}, {cols}));\n")


def numbered_rows(printed, count):
    """The rows "n field field ..." of an Octave script's output as
    {n: [fields]}, one for each of the count cases."""
    rows = {}
    for line in printed.splitlines():
        fields = line.split()
        if fields and fields[0].isdigit():
            rows[int(fields[0])] = fields[1:]
    assert len(rows) == count
    return rows


@pytest.fixture(scope="session")
def octave(tmp_path_factory):
    """Runs an Octave script with the built plug-ins and the toolbox on the
    path and returns what it printed."""
    plugins = BUILD_DIR / "octave"
    if OCTAVE is None or not (plugins / "sorvane.mex").exists():
        pytest.skip("no octave-cli or no Octave plug-ins in the build folder")
    folder = tmp_path_factory.mktemp("octave")

    def run(script):
        path = folder / "script.m"
        path.write_text(script)
        done = subprocess.run(
            [OCTAVE, "--norc", "--no-history", "--no-window-system", "--path", str(plugins),
             "--path", str(SOURCE_DIR / "toolbox"), str(path)],
            capture_output=True, text=True, env=dict(os.environ, OCTAVE_HISTFILE="/dev/null"),
            timeout=600)
        assert done.returncode == 0, done.stderr
        return done.stdout

    run.folder = folder
    return run
