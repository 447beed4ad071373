#!/usr/bin/python3
"""sweep.coverage on a LocalCluster against the serial loop.

30 radials of a 20 km path at 3 GHz (the synthetic radials of
examples/sweep_coverage.py), each radial one task on one thread: the same
sweep run one radial after another in this process, and on a LocalCluster
of single-threaded worker processes (15 by default). The cluster is started
before the timing, as a running cluster would be; its start-up is given
apart. Both Datasets are checked to be identical.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_sweep.py [workers]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))

from distributed import Client, LocalCluster  # noqa: E402

from radioprop import sweep  # noqa: E402
from sweep_coverage import SETTINGS, radials  # noqa: E402

RADIALS = 30


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    terrains = radials(RADIALS)

    t0 = time.perf_counter()
    serial = sweep.coverage(terrains, client="serial", **SETTINGS)
    t_serial = time.perf_counter() - t0

    t0 = time.perf_counter()
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        client.wait_for_workers(workers)
        t_start = time.perf_counter() - t0
        t0 = time.perf_counter()
        parallel = sweep.coverage(terrains, client=client, **SETTINGS)
        t_cluster = time.perf_counter() - t0

    assert parallel.identical(serial)
    print(f"{RADIALS} radials, {SETTINGS['xmax'] / 1000:g} km at {SETTINGS['f']:g} MHz, "
          f"{SETTINGS['nr']} x {SETTINGS['nc']} grid")
    print(f"serial loop             {t_serial:8.2f} s")
    print(f"LocalCluster, {workers:2d} workers {t_cluster:8.2f} s   speed-up {t_serial / t_cluster:5.2f} x")
    print(f"  cluster start-up      {t_start:8.2f} s   with it {t_serial / (t_cluster + t_start):5.2f} x")


if __name__ == "__main__":
    main()
