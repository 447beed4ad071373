"""Build of the Python package: the extension radioprop._radioprop comes out
of the project's own CMake build (the same flags as every other target),
the version out of CMakeLists.txt. The metadata is in pyproject.toml."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent


def project_version():
    text = (HERE / "CMakeLists.txt").read_text()
    match = re.search(r"^project\(radioprop VERSION ([0-9.]+)", text, re.MULTILINE)
    if not match:
        sys.exit("setup.py: no version in CMakeLists.txt")
    version = match.group(1)
    # The citation gives the same version (as the Octave package checks).
    if f'version: "{version}"' not in (HERE / "CITATION.cff").read_text().splitlines():
        sys.exit(f"setup.py: CITATION.cff does not give version {version}")
    return version


def build_jobs():
    """RADIOPROP_JOBS when set (as for scripts/build.sh), else every core."""
    jobs = os.environ.get("RADIOPROP_JOBS")
    if jobs is None:
        return len(os.sched_getaffinity(0))
    if not jobs.isdigit() or int(jobs) < 1:
        sys.exit(f"setup.py: RADIOPROP_JOBS must be a positive integer, not {jobs!r}")
    return int(jobs)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project without the MEX host, the tests and the
    benchmarks, builds the extension target and puts the package it lays
    out (the module, the version file) into the wheel."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = ["cmake", "-S", str(HERE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DRADIOPROP_HOST=NONE", "-DRADIOPROP_BUILD_TESTS=OFF",
                     "-DRADIOPROP_BUILD_BENCH=OFF", f"-DPYTHON_EXECUTABLE={sys.executable}"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "-j", str(build_jobs()),
                        "--target", "radioprop_python"], check=True)
        built = build / "python" / "radioprop"
        module = Path(self.get_ext_fullpath(ext.name)).resolve()
        module.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built / module.name, module)
        shutil.copyfile(built / "_version.py", module.parent / "_version.py")


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("radioprop._radioprop")],
    cmdclass={"build_ext": CMakeBuild},
    # Not build/: that is the CMake build tree of the checkout.
    options={"build": {"build_base": "build-pip"}},
    zip_safe=False,
)
