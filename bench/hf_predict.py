#!/usr/bin/python3
"""hf_predict speed: one call for a 3900 km path and 28 frequencies on every
core, and a month of hours x 28 frequencies for the same path on a
LocalCluster (one single-threaded worker per task slot).

The first figure is the best of several calls (the machine may be shared:
the load average is printed beside it). The cluster is started before the
timing, as a running cluster would be; its start-up is given apart.

    PYTHONPATH=build/python /usr/bin/python3 bench/hf_predict.py [workers] [repeats]
"""

import os
import sys
import time

import numpy as np

import radioprop
from radioprop import sweep

TX, RX = (38.72, -9.14), (55.75, 37.62)   # Lisbon - Moscow
FREQUENCIES = np.arange(2.0, 30.0)        # 28 frequencies, MHz
MONTH, SSN = 3, 80


def load():
    return "load average %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count())


def one_call(repeats):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        p = radioprop.hf_predict(TX, RX, MONTH, 12, SSN, FREQUENCIES)
        best = min(best, time.perf_counter() - t0)
    print(f"hf_predict, {p.attrs['distance_km']:.0f} km, {FREQUENCIES.size} frequencies, "
          f"{os.cpu_count()} threads: best of {repeats} {best:.3f} s ({load()})")


def month_of_hours(workers):
    from distributed import Client, LocalCluster

    t0 = time.perf_counter()
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        started = time.perf_counter() - t0
        t1 = time.perf_counter()
        ds = sweep.hf_predict([(TX, RX)], [MONTH], range(24), [SSN], FREQUENCIES, client=client)
        took = time.perf_counter() - t1
    print(f"sweep.hf_predict, 24 hours x {FREQUENCIES.size} frequencies on {workers} workers: "
          f"{took:.2f} s (cluster start-up {started:.1f} s apart; {load()})")
    return ds


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    one_call(repeats)
    month_of_hours(workers)


if __name__ == "__main__":
    main()
