"""The package as pip puts it down: built from a copy of the sources into a
fresh virtual environment, offline, with Debian's setuptools and pybind11;
listed, imported, equal to the build's own extension; the same as a wheel;
removed again by pip uninstall. Run as its own test: it compiles the cores."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

import numpy as np
import pytest

import radioprop

SOURCE = Path(os.environ["RADIOPROP_SOURCE_DIR"])
# Build trees, environments and outputs of the checkout stay behind.
LEFT_OUT = re.compile(r"^(build.*|\.git|\.venv|demo-output|.*\.configure\.log|radioprop-.*\.tar\.gz)$")
PLASMA = (0, 45, 90, 100, 6, 12, 0, 2, 10, 20, 30)
CHECK = f"""
import importlib.metadata, sys, radioprop
g = radioprop.plasma{PLASMA}
sys.stdout.write(radioprop.__version__ + " " + importlib.metadata.version("radioprop") + " "
                 + radioprop.__file__ + " " + g.tobytes(order="F").hex())
"""


def project_version():
    return re.search(r"^project\(radioprop VERSION ([0-9.]+)",
                     (SOURCE / "CMakeLists.txt").read_text(), re.MULTILINE).group(1)


@pytest.fixture(scope="module")
def place():
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        source = tmp / "source"
        source.mkdir()
        for entry in SOURCE.iterdir():
            if LEFT_OUT.match(entry.name):
                continue
            (shutil.copytree if entry.is_dir() else shutil.copy2)(entry, source / entry.name)
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages",
                        str(tmp / "venv")], check=True)
        yield tmp, source


def pip(tmp, *args, **kw):
    # Offline: nothing may come from an index.
    env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
               RADIOPROP_JOBS=os.environ.get("RADIOPROP_JOBS", "2"))
    for local in ("PYTHONPATH", "PIP_FIND_LINKS"):
        env.pop(local, None)
    return subprocess.run([str(tmp / "venv" / "bin" / "pip"), *args], check=True, env=env,
                          capture_output=True, text=True, timeout=800, **kw)


def run_check(tmp):
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    return subprocess.run([str(tmp / "venv" / "bin" / "python"), "-c", CHECK], cwd=tmp, env=env,
                          capture_output=True, text=True, timeout=120)


def test_pip_install_wheel_and_uninstall(place):
    tmp, source = place
    pip(tmp, "install", "--no-build-isolation", str(source))
    done = run_check(tmp)
    assert done.returncode == 0, done.stderr
    version, metadata_version, where, values = done.stdout.split()
    # One version: CMakeLists.txt, the package, its metadata and CITATION.cff.
    assert version == metadata_version == project_version() == radioprop.__version__
    assert f'version: "{version}"' in (SOURCE / "CITATION.cff").read_text()
    assert Path(where).is_relative_to(tmp / "venv")
    assert values == radioprop.plasma(*PLASMA).tobytes(order="F").hex()

    shown = pip(tmp, "show", "-f", "radioprop").stdout
    for line in ("License: BSD-3-Clause", "Requires: numpy", "radioprop/py.typed",
                 "radioprop/_radioprop.pyi", "radioprop/_version.py"):
        assert line in shown
    assert re.search(r"radioprop/_radioprop\.cpython-.*\.so", shown)

    # The same build as a wheel.
    pip(tmp, "wheel", "--no-build-isolation", "--no-deps", "-w", str(tmp / "wheels"),
        str(source))
    (wheel,) = (tmp / "wheels").glob(f"radioprop-{version}-*.whl")
    with zipfile.ZipFile(wheel) as z:
        names = z.namelist()
        metadata = z.read(f"radioprop-{version}.dist-info/METADATA").decode()
    assert "radioprop/py.typed" in names and any(n.endswith(".so") for n in names)
    for line in ("Requires-Python: >=3.9", "Requires-Dist: numpy", "Classifier: Typing :: Typed"):
        assert line in metadata

    pip(tmp, "uninstall", "-y", "radioprop")
    gone = run_check(tmp)
    assert gone.returncode != 0 and "No module named 'radioprop'" in gone.stderr
    site = next((tmp / "venv" / "lib").glob("python3*/site-packages"))
    assert not list(site.glob("radioprop*"))


def test_what_cmake_install_puts_down_is_listed_and_removed_by_pip(place):
    tmp, _ = place
    venv = tmp / "venv"
    subprocess.run(["cmake", "--install", os.environ["RADIOPROP_BUILD_DIR"], "--prefix",
                    str(venv)], check=True, capture_output=True, timeout=120)
    (site,) = venv.glob("lib/python3*/dist-packages")
    env = dict(os.environ, PYTHONPATH=str(site), PIP_DISABLE_PIP_VERSION_CHECK="1")
    run = dict(env=env, capture_output=True, text=True, timeout=120, cwd=tmp)
    listed = subprocess.run([str(venv / "bin" / "pip"), "list"], check=True, **run).stdout
    assert re.search(rf"^radioprop +{re.escape(radioprop.__version__)}$", listed, re.MULTILINE)
    imported = subprocess.run([str(venv / "bin" / "python"), "-c", CHECK], **run)
    assert imported.returncode == 0 and Path(imported.stdout.split()[2]).is_relative_to(site)
    subprocess.run([str(venv / "bin" / "pip"), "uninstall", "-y", "radioprop"], check=True,
                   **run)
    assert not list(site.iterdir())  # the package, its record and the byte code
