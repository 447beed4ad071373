"""Type information: mypy (Debian's) checks a typed script against the
package's annotations and stubs, and finds the errors of a wrong one."""

import inspect
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import radioprop

HERE = Path(__file__).resolve().parent
PACKAGE_DIR = str(Path(radioprop.__file__).resolve().parents[1])
WRONG = """\
import numpy as np
import radioprop
g = radioprop.plasma(0, 45, 90, 100, 6, np.arange(24), 0, 2, 10, 60, 300)
r = radioprop.pellac(0, 20, 10, 2, 10, 60, 300, g)
s: str = r.k
rays = radioprop.pellac_fan(0, [10], 10, 2, 10, g, threads="4")
radioprop.zorvan(20, 1, 300, 2, [], 2, [], [], 5000, 100, 21, 11, thread=1)
radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 60)
radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 60, 300, foF2_maps="CCIR")
radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, 18, 10, [7.0], noise="urban")
v = radioprop.plasma_volume(range(40, 45), range(0, 5), range(0, 400, 5), 6, 12, 0, 100)
radioprop.pellac_3d([45, 2], [10], 0, 9, v, wave="Z")
s3: str = radioprop.pellac_3d([45, 2], [10], 0, 9, v)
"""
# (line, error code) mypy must report in WRONG
EXPECTED = [(3, "arg-type"), (5, "assignment"), (6, "arg-type"), (7, "call-arg"),
            (8, "call-arg"), (9, "arg-type"), (10, "arg-type"), (12, "arg-type"),
            (13, "assignment")]


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    if shutil.which("mypy") is None:
        pytest.skip("needs mypy (Debian: mypy)")
    cache = tmp_path_factory.mktemp("mypy-cache")

    def run(script):
        return subprocess.run(["mypy", "--strict", "--no-error-summary", "--cache-dir",
                               str(cache), str(script)],
                              capture_output=True, text=True, timeout=240,
                              env=dict(os.environ, MYPYPATH=PACKAGE_DIR))
    return run


def test_a_typed_script_passes_mypy_strict_and_runs(mypy):
    checked = mypy(HERE / "typed_use.py")
    assert checked.returncode == 0, checked.stdout + checked.stderr
    ran = subprocess.run([sys.executable, str(HERE / "typed_use.py")], capture_output=True,
                         text=True, timeout=120, env=dict(os.environ, RADIOPROP_THREADS="2"))
    assert ran.returncode == 0, ran.stderr


def test_mypy_finds_the_wrong_calls(mypy, tmp_path):
    script = tmp_path / "wrong.py"
    script.write_text(WRONG)
    out = mypy(script).stdout
    found = sorted({(int(line.split(":")[1]), line.rsplit("[", 1)[1].rstrip("]"))
                    for line in out.splitlines() if ": error: " in line})
    assert found == EXPECTED, out
    # help() and IDEs see the same parameters.
    assert list(inspect.signature(radioprop.plasma).parameters) == [
        "lon0", "lat0", "azimuth", "ssn", "month", "hour", "minute", "dh", "dr", "nr", "nh",
        "foF2_maps", "field", "year", "profile"]


def test_help_shows_units_and_every_public_function_is_exported():
    from radioprop import sweep
    doc = radioprop.hf_predict.__doc__ or ""
    assert "dB(1 kW)" in doc and "[latitude, longitude]" in doc and "bandwidth" in doc
    for module in (radioprop, sweep):
        for name in module.__all__:
            assert getattr(module, name) is not None, name
    assert "hf_predict" in sweep.__all__
    assert list(inspect.signature(radioprop.hf_predict).parameters)[:6] == [
        "tx", "rx", "month", "hour", "ssn", "f"]
    # The extension's stub declares what the package calls.
    stub = (Path(radioprop.__file__).parent / "_radioprop.pyi").read_text()
    assert all(f"def {name}(" in stub for name in ("hf_predict", "hf_predict_points",
                                                     "hf_predict_check", "_default_threads",
                                                     "plasma_volume", "pellac_3d"))
    for f in (radioprop.plasma_volume, radioprop.pellac_3d):
        doc = f.__doc__ or ""
        assert "Parameters\n    ----------" in doc and "Returns" in doc and "Raises" in doc
    assert "'O', 'X', 'none'" in (radioprop.pellac_3d.__doc__ or "")
