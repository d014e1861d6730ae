"""The wheel: built offline from the source tree with the interpreter that
runs this test, tagged for that interpreter and manylinux_2_17_x86_64,
installed into a fresh virtual environment, imported and called from
outside the source tree; and pip install of the source tree."""

import os
import platform
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile
from pathlib import Path

import numpy as np
import pytest

import sorvane
from conftest import BUILD_DIR, SOURCE_DIR, bits

pytestmark = pytest.mark.skipif(not (sys.platform.startswith("linux") and platform.machine() == "x86_64"),
                                reason="the manylinux wheel is built on x86-64 Linux")

CALL = """
import sys, numpy as np, sorvane
H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
X = sorvane.candidate_vectors(sorvane.qam(16), 2)
print(sorvane.__file__)
print(sorvane.mutual_information(H, X, 0.1, 2, 100, seed=4).hex(), sorvane.lower_bound(H, X, 0.1, 2).hex())
"""


def expected_values():
    H = np.array([[0.9 + 0.2j, 0.3 - 0.4j], [-0.2 + 0.5j, 1.1 - 0.1j]])
    X = sorvane.candidate_vectors(sorvane.qam(16), 2)
    return f"{sorvane.mutual_information(H, X, 0.1, 2, 100, seed=4).hex()} {sorvane.lower_bound(H, X, 0.1, 2).hex()}"


def clean_env():
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV")}
    env["CMAKE_BUILD_PARALLEL_LEVEL"] = "4"
    return env


def run(*args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=clean_env(), **kwargs)
    assert done.returncode == 0, f"{args}\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}"
    return done.stdout


def fresh_venv(path):
    shutil.rmtree(path, ignore_errors=True)
    run(sys.executable, "-m", "venv", "--system-site-packages", path)
    return path / "bin" / "python"


def called_outside(python, site):
    """Runs CALL in an empty folder outside the source tree: the module
    comes from the environment's site-packages."""
    with tempfile.TemporaryDirectory() as folder:
        module_file, values = run(python, "-c", CALL, cwd=folder).splitlines()
    assert Path(module_file).resolve().is_relative_to(site.resolve())
    assert values == expected_values()
    return Path(module_file).parent


@pytest.fixture(scope="module")
def work():
    path = BUILD_DIR / "python_wheel_test"
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


def test_wheel_builds_installs_and_runs(work):
    run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", work / "dist", cwd=SOURCE_DIR)
    (wheel,) = (work / "dist").glob("*.whl")
    # The interpreter's own tags: cp311-cp311 for Debian 12's CPython 3.11.
    python_tag = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi_tag = python_tag + sys.abiflags
    assert wheel.name == f"sorvane-{sorvane.__version__}-{python_tag}-{abi_tag}-manylinux_2_17_x86_64.whl"
    with zipfile.ZipFile(wheel) as z:
        names = z.namelist()
        assert f"Tag: {python_tag}-{abi_tag}-manylinux_2_17_x86_64" in \
            z.read(f"sorvane-{sorvane.__version__}.dist-info/WHEEL").decode()
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    assert f"sorvane/_kernels{suffix}" in names
    print(f"{wheel.name}: {wheel.stat().st_size} bytes")

    python = fresh_venv(work / "venv")
    run(python, "-m", "pip", "install", "--no-index", wheel)
    site = Path(run(python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))").strip())
    package = called_outside(python, site)
    print(run("bash", SOURCE_DIR / "host" / "python" / "check_manylinux.sh", package / f"_kernels{suffix}"))


def test_pip_installs_the_source_tree(work):
    python = fresh_venv(work / "venv_source")
    run(python, "-m", "pip", "install", "--no-index", "--no-build-isolation", SOURCE_DIR)
    site = Path(run(python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))").strip())
    called_outside(python, site)
