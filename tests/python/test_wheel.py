"""The wheel: one py3-none-manylinux_2_17_x86_64 file for every CPython from
3.8 on, built offline from the source tree (by the python_wheel_build test
into SORVANE_WHEEL_DIR, or else here), holding the package's .py files,
py.typed and its stripped C library and no extension module; installed into
a fresh virtual environment of this interpreter, imported and called from
outside the source tree, with the Octave plug-ins' bits
(tests/python/wheel_calls.py); and pip install of the source tree."""

import os
import platform
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

import pytest

import sorvane
from conftest import BUILD_DIR, SOURCE_DIR

pytestmark = pytest.mark.skipif(not (sys.platform.startswith("linux") and platform.machine() == "x86_64"),
                                reason="the manylinux wheel is built on x86-64 Linux")

CALLS = SOURCE_DIR / "tests" / "python" / "wheel_calls.py"
TAG = "py3-none-manylinux_2_17_x86_64"


def clean_env():
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME", "VIRTUAL_ENV")}
    env["CMAKE_BUILD_PARALLEL_LEVEL"] = "4"
    return env


def run(*args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=clean_env(), **kwargs)
    assert done.returncode == 0, f"{args}\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}"
    return done


def fresh_venv(path):
    shutil.rmtree(path, ignore_errors=True)
    run(sys.executable, "-m", "venv", "--system-site-packages", path)
    return path / "bin" / "python"


@pytest.fixture(scope="module")
def work():
    path = BUILD_DIR / "python_wheel_test"
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


@pytest.fixture(scope="module")
def expected(octave):
    """The plug-ins' results for the calls of wheel_calls.py, as it prints
    the package's."""
    out = octave.folder / "wheel_calls.txt"
    out.write_text(octave(run(sys.executable, CALLS, "octave").stdout))
    return run(sys.executable, CALLS, "hex", out).stdout


@pytest.fixture(scope="module")
def wheel(work):
    given = os.environ.get("SORVANE_WHEEL_DIR")
    folder = Path(given) if given else work / "dist"
    if not given:
        run(sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", folder, cwd=SOURCE_DIR)
    (path,) = folder.glob("sorvane-*.whl")
    return path


def called_outside(python, site, expected):
    """Runs wheel_calls.py, copied into an empty folder outside the source
    tree, with python: the package comes from the environment's
    site-packages, and gives the plug-ins' bits."""
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(CALLS, folder)
        done = run(python, "wheel_calls.py", cwd=folder)
    module_file = Path(done.stderr.split(" from ")[1].split(",")[0])
    assert module_file.resolve().is_relative_to(site.resolve()), done.stderr
    assert done.stdout == expected
    return module_file.parent


def test_wheel_installs_and_gives_the_plug_ins_bits(wheel, work, expected):
    assert wheel.name == f"sorvane-{sorvane.__version__}-{TAG}.whl"
    sources = sorted(p.name for p in (SOURCE_DIR / "host" / "python" / "sorvane").glob("*.py"))
    info = f"sorvane-{sorvane.__version__}.dist-info"
    with zipfile.ZipFile(wheel) as z:
        package = sorted(n.split("/", 1)[1] for n in z.namelist() if n.startswith("sorvane/"))
        assert package == sorted(sources + ["libsorvane.so", "py.typed"])
        tags = z.read(f"{info}/WHEEL").decode().splitlines()
        metadata = z.read(f"{info}/METADATA").decode().splitlines()
    assert f"Tag: {TAG}" in tags and "Root-Is-Purelib: false" in tags
    # setuptools writes "numpy (>=1.19)" or "numpy>=1.19", by its version.
    requires = [line.replace(" ", "").replace("(", "").replace(")", "") for line in metadata]
    assert "Requires-Python: >=3.8" in metadata and "Requires-Dist:numpy>=1.19" in requires
    print(f"{wheel.name}: {wheel.stat().st_size} bytes")

    python = fresh_venv(work / "venv")
    run(python, "-m", "pip", "install", "--no-index", wheel)
    site = Path(run(python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))").stdout.strip())
    package = called_outside(python, site, expected)
    check = SOURCE_DIR / "host" / "python" / "check_manylinux.sh"
    print(run("bash", check, "--stripped", package / "libsorvane.so").stdout)


def test_pip_installs_the_source_tree(work, expected):
    python = fresh_venv(work / "venv_source")
    run(python, "-m", "pip", "install", "--no-index", "--no-build-isolation", SOURCE_DIR)
    site = Path(run(python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))").stdout.strip())
    called_outside(python, site, expected)
