#!/usr/bin/python3
"""Call overhead of the Python route against the C++ core.

plasma on a 200 x 300 grid and pellac for one ray through it: the best time
of a radioprop call (reading the inputs, releasing the GIL, handing the
result to numpy) against the best time of the same core run from C++ in a
loop (the extension's _plasma_core_seconds and _pellac_core_seconds).
plasma_volume and pellac_3d: the best time of the radioprop call (an
xarray Dataset) against that of the extension's call alone (numpy arrays
and tuples), which is the cost of the Datasets.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py [repeats]
"""

import sys
import time

import numpy as np

import radioprop
from radioprop import _radioprop
from radioprop.rays_3d import _volume_arrays

PLASMA = (0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300)
ROUNDS = 5


def best(call, repeats):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        call()
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    grid = radioprop.plasma(*PLASMA)
    ray = (0, 20, 10, 2, 10, 200, 300, grid)
    cases = [
        ("plasma 200 x 300", lambda: radioprop.plasma(*PLASMA),
         lambda: _radioprop._plasma_core_seconds(*PLASMA, repeats=repeats)),
        ("pellac one ray", lambda: radioprop.pellac(*ray),
         lambda: _radioprop._pellac_core_seconds(*ray, repeats=repeats)),
    ]
    # Rounds of both, best of all: the machine may be busy with other work.
    rows = []
    for name, python_call, core_seconds in cases:
        py = core = float("inf")
        for _ in range(ROUNDS):
            py = min(py, best(python_call, repeats))
            core = min(core, core_seconds())
        rows.append((name, py, core))
    print(f"{'call':18s} {'python (ms)':>12s} {'C++ core (ms)':>14s} {'overhead':>9s}")
    for name, py, core in rows:
        print(f"{name:18s} {py * 1e3:12.4f} {core * 1e3:14.4f} {100 * (py / core - 1):8.2f}%")
    print()
    print_datasets(max(repeats // 20, 3))


def print_datasets(repeats):
    axes = (np.arange(35.0, 56.0), np.arange(-5.0, 26.0), np.arange(0.0, 501.0, 4.0), 6, 12, 0,
            100)
    v = radioprop.plasma_volume(*axes)
    arrays = _volume_arrays(v)
    fan = ([45, 10], np.arange(5.0, 41.0, 5.0), 30, 9)
    cases = [
        ("plasma_volume 21 x 31 x 126", lambda: radioprop.plasma_volume(*axes),
         lambda: _radioprop.plasma_volume(*axes)),
    ]
    for points in (False, True):
        options = dict(points=points, spreading=False, threads=1)
        cases.append((f"pellac_3d 8 rays, points {points}",
                      lambda o=options: radioprop.pellac_3d(*fan, v, **o),
                      lambda o=options: _radioprop.pellac_3d(*fan, arrays, **o)))
    print(f"{'call':32s} {'Dataset (ms)':>12s} {'extension (ms)':>15s} {'overhead':>9s}")
    for name, dataset_call, extension_call in cases:
        ds = ext = float("inf")
        for _ in range(ROUNDS):
            ds = min(ds, best(dataset_call, repeats))
            ext = min(ext, best(extension_call, repeats))
        print(f"{name:32s} {ds * 1e3:12.3f} {ext * 1e3:15.3f} {100 * (ds / ext - 1):8.2f}%")


if __name__ == "__main__":
    main()
