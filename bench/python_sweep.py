#!/usr/bin/python3
"""sweep.coverage on a LocalCluster against the serial loop.

30 radials of a 20 km path at 3 GHz (the synthetic radials of
examples/sweep_coverage.py), each radial one task on one thread: the same
sweep run one radial after another in this process, and on a LocalCluster
of single-threaded worker processes (15 by default). The cluster is started
before the timing, as a running cluster would be; its start-up is given
apart. Both give the same bits. The spread of the task times bounds the
speed-up: with 30 tasks on 15 workers the slowest pair of tasks sets the
time, so the best schedule on idle cores is printed too.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_sweep.py [workers]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))

import numpy as np  # noqa: E402
from distributed import Client, LocalCluster  # noqa: E402

import radioprop  # noqa: E402
from radioprop import sweep  # noqa: E402
from sweep_coverage import SETTINGS, radials  # noqa: E402

RADIALS = 30


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    terrains = radials(RADIALS)

    # The serial loop, radial after radial, each timed.
    serial, task_seconds = [], []
    for terrain in terrains.values():
        t0 = time.perf_counter()
        serial.append(radioprop.zorvan(SETTINGS["ht"], SETTINGS["pol"], SETTINGS["f"],
                                       terrain.shape[1], terrain, len(SETTINGS["levh"]),
                                       SETTINGS["levh"], SETTINGS["levm"], SETTINGS["xmax"],
                                       SETTINGS["zmax"], SETTINGS["nr"], SETTINGS["nc"],
                                       threads=1))
        task_seconds.append(time.perf_counter() - t0)
    t_serial = sum(task_seconds)

    t0 = time.perf_counter()
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.wait_for_workers(workers)
        t_start = time.perf_counter() - t0
        t0 = time.perf_counter()
        parallel = sweep.coverage(terrains, client=client, **SETTINGS)
        t_cluster = time.perf_counter() - t0

    # The sweep leaves the ground NaN and flags it.
    swept = np.where(parallel.ground.values == 1, sweep.GROUND_LOSS, parallel.loss.values)
    assert np.array_equal(swept, np.stack(serial), equal_nan=True)
    # The best a schedule of these tasks on `workers` idle cores can do:
    # longest first, each to the worker that is free first.
    finish = [0.0] * workers
    for t in sorted(task_seconds, reverse=True):
        finish[finish.index(min(finish))] += t
    print(f"{RADIALS} radials, {SETTINGS['xmax'] / 1000:g} km at {SETTINGS['f']:g} MHz, "
          f"{SETTINGS['nr']} x {SETTINGS['nc']} grid")
    print(f"serial loop             {t_serial:8.2f} s")
    print(f"LocalCluster, {workers:2d} workers {t_cluster:8.2f} s   speed-up {t_serial / t_cluster:5.2f} x")
    print(f"  cluster start-up      {t_start:8.2f} s   with it {t_serial / (t_cluster + t_start):5.2f} x")
    print(f"tasks {min(task_seconds):.2f} to {max(task_seconds):.2f} s; on {workers} idle cores at "
          f"best {max(finish):.2f} s, {t_serial / max(finish):5.2f} x")


if __name__ == "__main__":
    main()
