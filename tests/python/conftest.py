"""Shared fixtures: small inputs and the MEX functions run in Octave."""

import os
import subprocess
import tempfile

import numpy as np
import pytest

SEA_5KM = np.array([[0, 5000], [0, 0], [4, 4], [70, 70], [0, 0]], dtype=float)
# A hill over land with rough ground, then sea.
HILL_LAND = np.array([
    [0, 800, 1500, 2200, 3000],
    [5, 40, 90, 30, 0],
    [0.005, 0.005, 0.01, 0.01, 4],
    [15, 15, 10, 10, 70],
    [0, 0.5, 1, 0.5, 0],
], dtype=float)


# Three radials: sea, land with a hill, sea again (a jump to a shorter path).
RADIALS = {0.0: SEA_5KM, 120.0: HILL_LAND, 240.0: SEA_5KM * [[0.6], [1], [1], [1], [1]]}
SETTINGS = dict(f=300, ht=20, pol=1, levh=[20, 1000], levm=[330, 448], xmax=3000,
                zmax=100, nr=16, nc=11)


@pytest.fixture(scope="module")
def serial():
    """The coverage of RADIALS run serially in this process."""
    from radioprop import sweep

    return sweep.coverage(RADIALS, client="serial", **SETTINGS)


def literal(value):
    """An Octave expression for a number or array, exact to the bit."""
    a = np.asarray(value, dtype=float)
    if a.ndim == 0:
        return "%.17g" % a
    if a.ndim == 1:
        a = a.reshape(1, -1)
    rows = ["%s" % " ".join("%.17g" % v for v in row) for row in a]
    return "[" + "; ".join(rows) + "]"


def octave_values(lines, expressions):
    """Runs Octave code with the MEX functions on the path and returns the
    value of each expression after it, with its Octave shape. Skips without
    an Octave build."""
    octave = os.environ.get("RADIOPROP_OCTAVE")
    mex_dir = os.environ.get("RADIOPROP_MEX_DIR")
    if not octave or not mex_dir:
        pytest.skip("needs the Octave build of the MEX functions")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.bin")
        # Folders reach Octave through the environment, never as code.
        code = ["addpath(getenv('RADIOPROP_MEX_DIR'));"] + list(lines) + \
            ["fid = fopen(getenv('RADIOPROP_OCTAVE_OUT'), 'w');"]
        for e in expressions:
            code.append(f"v = double({e}); fwrite(fid, [size(v, 1) size(v, 2)], 'double');"
                        " fwrite(fid, v, 'double');")
        code.append("fclose(fid);")
        subprocess.run([octave, "--no-gui", "--norc", "--quiet", "--no-history",
                        "--no-window-system", "--eval", "\n".join(code)],
                       check=True, timeout=120,
                       env=dict(os.environ, RADIOPROP_OCTAVE_OUT=out))
        data = np.fromfile(out, dtype=np.float64)
    values, pos = [], 0
    for _ in expressions:
        m, n = int(data[pos]), int(data[pos + 1])
        values.append(data[pos + 2:pos + 2 + m * n].reshape((m, n), order="F"))
        pos += 2 + m * n
    assert pos == data.size
    return values


def run_octave(calls):
    """Runs each (function, inputs) in Octave with the MEX functions and
    returns the outputs of every call, each output with its Octave shape.
    Inputs are numbers or arrays; the name "grid" stands for the result of
    the last plasma call."""
    lines, expressions = [], []
    for c, (name, inputs) in enumerate(calls):
        args = ", ".join("grid" if isinstance(v, str) else literal(v) for v in inputs)
        outs = [f"o{c}_{i}" for i in range(6 if name == "Pellac" else 1)]
        lines.append(f"[{', '.join(outs)}] = {name}({args});")
        if name == "plasma":
            lines.append(f"grid = {outs[0]};")
        expressions += outs
    values = iter(octave_values(lines, expressions))
    return [[next(values) for _ in range(6 if name == "Pellac" else 1)] for name, _ in calls]


def same_bits(a, b):
    """Equal shapes and equal bit patterns (NaN payloads and signed zeros too)."""
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))
