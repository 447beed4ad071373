#!/usr/bin/python3
"""hf_predict speed: one call for a 3900 km path and 28 frequencies on every
core, and a month of hours x 28 frequencies for the same path two ways,
side by side: one hf_predict call with the 24 hours as an array (one hour
a thread on the library's pool, every core) and the LocalCluster sweep (one
single-threaded worker per task slot). The two give the same bits.

The first figure is the best of several calls (the machine may be shared:
the load average is printed beside each figure). The cluster is started
before the timing, as a running cluster would be; its start-up is given
apart. The table call and the sweep alternate, `repeats` times each.
Beside each wall time, the CPU seconds it took (this process and, for the
sweep, its worker processes): on a loaded machine the wall times say more
of the load than of the code, while equal CPU seconds show that the threads
of the one call do the workers' work without waiting on each other.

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


def cpu_seconds():
    """User and system CPU seconds of this process and its children (the
    cluster's workers, which run as long as the cluster does)."""
    import psutil
    me = psutil.Process()
    total = sum(me.cpu_times()[:2])
    for child in me.children(recursive=True):
        try:
            total += sum(child.cpu_times()[:2])
        except psutil.NoSuchProcess:
            pass
    return total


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


HOURS = np.arange(24.0)


def month_of_hours(workers, repeats):
    from distributed import Client, LocalCluster

    t0 = time.perf_counter()
    # As the sweeps start theirs: the scheduler's HTTP server on a free port.
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None, scheduler_kwargs={"dashboard_address": ":0"}
                      ) as cluster, Client(cluster) as client:
        started = time.perf_counter() - t0
        for _ in range(repeats):
            t1, c1 = time.perf_counter(), cpu_seconds()
            table = radioprop.hf_predict(TX, RX, MONTH, HOURS, SSN, FREQUENCIES)
            took, cpu = time.perf_counter() - t1, cpu_seconds() - c1
            print(f"hf_predict, 24 hours x {FREQUENCIES.size} frequencies in one call on "
                  f"{os.cpu_count()} threads: {took:.2f} s, CPU {cpu:.1f} s ({load()})")
            t1, c1 = time.perf_counter(), cpu_seconds()
            ds = sweep.hf_predict([(TX, RX)], [MONTH], HOURS, [SSN], FREQUENCIES, client=client)
            took, cpu = time.perf_counter() - t1, cpu_seconds() - c1
            print(f"sweep.hf_predict, the same on {workers} workers: {took:.2f} s, CPU {cpu:.1f} s "
                  f"(cluster start-up {started:.1f} s apart; {load()})")
    for name in ("field", "snr", "muf", "luf", "reliability"):
        a = ds[name].sel(path=0, month=MONTH, ssn=SSN).values
        assert np.array_equal(a, table[name].values, equal_nan=True), name
    return ds


def main():
    workers = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    one_call(repeats)
    month_of_hours(workers, repeats)


if __name__ == "__main__":
    main()
