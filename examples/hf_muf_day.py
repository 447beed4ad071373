#!/usr/bin/python3
"""A day of MUFs on a 2000 km HF path, and its oblique ionogram at noon.

The path runs 2000 km east from 45 N 0 E in June at sunspot number 100.
sweep.hf_muf builds the plasma grid along it for every hour of universal
time and finds the MUF of one, two and three hops at the receiver (one task
per hour, on a LocalCluster with a worker per core, or on the cluster given
by --client); pellac_link then lists every mode of the noon ionosphere from
2 to 30 MHz. Left: MUF against hour; right: group path of each mode against
frequency.

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_muf_day.py muf_day.png
    ... --client tcp://scheduler:8786     (the hours on a cluster; serial: in this process)
    ... --small                           (every sixth hour, a coarse scan)
"""

import argparse

import numpy as np

import radioprop
from radioprop import plot, sweep

# Origin (degrees north and east), bearing (degrees from north), ground range (km).
PATH = {"lat0": 45.0, "lon0": 0.0, "azimuth": 90.0, "distance": 2000.0}
MONTH, SSN = 6, 100
DH, DR, NH = 2.0, 10.0, 300       # the plasma grid: km, km, heights


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="hf_muf_day.png")
    parser.add_argument("--client", help="scheduler address, or 'serial'")
    parser.add_argument("--small", action="store_true", help="every sixth hour, a coarse scan")
    args = parser.parse_args()

    hours = range(24) if not args.small else range(0, 24, 6)
    frequencies = np.arange(2.0, 30.05, 0.25) if not args.small else np.arange(2.0, 30.0, 2.0)
    ds = sweep.hf_muf(PATH, MONTH, hours, SSN, hops=(1, 2, 3), dh=DH, dr=DR, nh=NH,
                      client=args.client)
    day = ds.sel(path=0, month=MONTH, ssn=SSN)
    for n in day.hops.values:
        m = day.muf.sel(hops=n)
        # The hours at which each layer sets the MUF.
        f_sets, e_sets = (int((day[k].sel(hops=n) == m).sum()) for k in ("muf_f", "muf_e"))
        print(f"{n} hop{'s' if n > 1 else ' '}: MUF {float(m.min()):5.1f} to "
              f"{float(m.max()):5.1f} MHz over the day (F layer's at {f_sets} hours, "
              f"E layer's at {e_sets})")

    # Noon: every mode of the link, for the ionogram.
    nr = int(ds.grid_columns[0])
    grid = radioprop.plasma(PATH["lon0"], PATH["lat0"], PATH["azimuth"], SSN, MONTH, 12, 0,
                            DH, DR, nr, NH)
    link = radioprop.pellac_link(0, PATH["distance"], frequencies, DH, DR, grid, points=False)
    print(f"noon: {len(link.modes)} modes from 2 to 30 MHz, MUFs " +
          ", ".join(f"{m:.2f}" for m in link.muf) + " MHz")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 3.8), constrained_layout=True)
    plot.muf_hours(day, ax=left, title=f"{PATH['distance']:g} km east from {PATH['lat0']:g} N, "
                                       f"June, sunspot number {SSN}")
    plot.ionogram(link.modes, link.muf, hops=(1, 2, 3), ax=right, muf_e=link.muf_e,
                  title="Oblique ionogram at 12 UT (dashed: MUF)")
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
