"""The wheel's build: the project's CMake build of the extension module
sorvane._kernels for the interpreter that runs this file, the package's
.py files beside it, and on x86-64 Linux the tag manylinux_2_17_x86_64 once
host/python/check_manylinux.sh has passed on the module (otherwise the
platform's own tag)."""

import os
import platform
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:
    bdist_wheel = None

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(sorvane VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
# The folder under the project's build/ that the wheel's own CMake build and
# setuptools' intermediate files use.
BUILD_BASE = "build/wheel"
_interface = {"manylinux2014": False}


class cmake_build_ext(build_ext):
    def build_extension(self, ext):
        build_dir = ROOT / BUILD_BASE / ("cmake-" + (sysconfig.get_config_var("SOABI") or "python"))
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DSORVANE_NATIVE_ONLY=ON", "-DBUILD_TESTING=OFF", "-DSORVANE_PYTHON_MODULE=ON",
            "-DSORVANE_PYTHON=" + sys.executable,
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "sorvane_python", "-j", jobs],
                       check=True)
        built = next((build_dir / "python" / "sorvane").glob("_kernels*"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        if sys.platform.startswith("linux") and platform.machine() == "x86_64":
            check = subprocess.run(["bash", str(ROOT / "host" / "python" / "check_manylinux.sh"), str(target)])
            _interface["manylinux2014"] = check.returncode == 0
            if not _interface["manylinux2014"]:
                print("warning: the module fails the manylinux2014 interface check: "
                      "the wheel keeps the platform's own tag", file=sys.stderr)


commands = {"build_ext": cmake_build_ext}
if bdist_wheel is not None:

    class tagged_bdist_wheel(bdist_wheel):
        def get_tag(self):
            python, abi, plat = super().get_tag()
            if _interface["manylinux2014"] and plat == "linux_x86_64":
                plat = "manylinux_2_17_x86_64"
            return python, abi, plat

    commands["bdist_wheel"] = tagged_bdist_wheel

(ROOT / BUILD_BASE).mkdir(parents=True, exist_ok=True)
setup(
    version=VERSION,
    packages=["sorvane"],
    package_dir={"": "host/python"},
    ext_modules=[Extension("sorvane._kernels", sources=[])],
    cmdclass=commands,
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
