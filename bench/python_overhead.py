#!/usr/bin/python3
"""Call overhead of the Python route against the C++ core.

plasma on a 200 x 300 grid and pellac for one ray through it: the best time
of a radioprop call (reading the inputs, releasing the GIL, handing the
result to numpy) against the best time of the same core run from C++ in a
loop (the extension's _plasma_core_seconds and _pellac_core_seconds).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py [repeats]
"""

import sys
import time

import radioprop
from radioprop import _radioprop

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


if __name__ == "__main__":
    main()
