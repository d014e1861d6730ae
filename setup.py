"""The wheel's build: the project's CMake build of the C library
libsorvane.so (target sorvane_c_api), which the package loads with ctypes,
stripped of its static symbol table (strip --strip-unneeded) and put beside
the package's .py files and py.typed. No extension module: the wheel is
py3-none, one for every CPython from 3.8 on, tagged manylinux_2_17_x86_64
on x86-64 Linux once host/python/check_manylinux.sh has passed on the
library (otherwise the platform's own tag)."""

import os
import platform
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:
    bdist_wheel = None

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(sorvane VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
# The folder under the project's build/ that the wheel's own CMake build and
# setuptools' intermediate files use.
BUILD_BASE = "build/wheel"
# The library's file names: Linux, macOS, Windows.
LIBRARIES = ("libsorvane.so", "libsorvane.dylib", "sorvane.dll")
_checked = {"manylinux2014": False}


def is_x86_64_linux():
    return sys.platform.startswith("linux") and platform.machine() == "x86_64"


def built_library():
    """Builds the target sorvane_c_api and returns its file."""
    build_dir = ROOT / BUILD_BASE / "cmake"
    configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DSORVANE_NATIVE_ONLY=ON", "-DBUILD_TESTING=OFF",
                 "-DSORVANE_PYTHON_PACKAGE=ON"]
    subprocess.run(configure, check=True)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "sorvane_c_api", "-j", jobs], check=True)
    found = [build_dir / "python" / "sorvane" / name for name in LIBRARIES]
    return next(f for f in found if f.exists())


class build_py_with_library(build_py):
    def run(self):
        # What an earlier build left in build_lib would go into the wheel.
        shutil.rmtree(Path(self.build_lib) / "sorvane", ignore_errors=True)
        super().run()
        library = built_library()
        if is_x86_64_linux():
            check = subprocess.run(["bash", str(ROOT / "host" / "python" / "check_manylinux.sh"), str(library)])
            _checked["manylinux2014"] = check.returncode == 0
            if not _checked["manylinux2014"]:
                print("warning: the library fails the manylinux2014 interface check: "
                      "the wheel keeps the platform's own tag", file=sys.stderr)
        target = Path(self.build_lib) / "sorvane" / library.name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(library, target)
        # Unstripped, the static symbol table and the debug sections make up
        # most of the file; the exported names stay in the dynamic table.
        if sys.platform.startswith("linux"):
            subprocess.run(["strip", "--strip-unneeded", str(target)], check=True)


class binary_distribution(Distribution):
    """A wheel that holds a compiled library, installed as platform code."""

    def has_ext_modules(self):
        return True


commands = {"build_py": build_py_with_library}
if bdist_wheel is not None:

    class py3_bdist_wheel(bdist_wheel):
        def get_tag(self):
            plat = super().get_tag()[2]
            if _checked["manylinux2014"] and plat == "linux_x86_64":
                plat = "manylinux_2_17_x86_64"
            return "py3", "none", plat

    commands["bdist_wheel"] = py3_bdist_wheel

(ROOT / BUILD_BASE).mkdir(parents=True, exist_ok=True)
setup(
    version=VERSION,
    packages=["sorvane"],
    package_dir={"": "host/python"},
    package_data={"sorvane": ["py.typed"]},
    distclass=binary_distribution,
    cmdclass=commands,
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
