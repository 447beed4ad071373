#!/usr/bin/python3
"""A year of hourly MUFs for one HF path, on Dask.

The path runs 1500 km east from 45 N 0 E. sweep.hf_muf builds the plasma
grid along it for every month and hour of universal time at two sunspot
numbers, and finds the MUF of one, two and three hops at the receiver with
pellac_link, one task per month, hour and sunspot number (a LocalCluster
with a worker per core, or the cluster given by --client). The picture is
the one-hop MUF against hour and month.

    PYTHONPATH=build/python /usr/bin/python3 examples/sweep_hf_year.py hf_year.png
    ... --client tcp://scheduler:8786     (the same sweep on a cluster)
    ... --small                           (four months, every third hour)
"""

import argparse

import numpy as np

from radioprop import sweep

# Origin (degrees north and east), bearing (degrees from north), ground range (km).
PATH = {"lat0": 45.0, "lon0": 0.0, "azimuth": 90.0, "distance": 1500.0}
SUNSPOTS = [10, 100]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="sweep_hf_year.png")
    parser.add_argument("--client", help="scheduler address, e.g. tcp://host:8786")
    parser.add_argument("--small", action="store_true", help="four months, every third hour")
    args = parser.parse_args()

    months, hours = (range(1, 13), range(24)) if not args.small else ([1, 4, 7, 10], range(0, 24, 3))
    ds = sweep.hf_muf([PATH], months, hours, SUNSPOTS, client=args.client)
    muf = ds.muf.sel(path=0, hops=1)
    for r in SUNSPOTS:
        m = muf.sel(ssn=r)
        print(f"sunspot number {r:3d}: one-hop MUF {float(m.min()):.1f} to {float(m.max()):.1f} MHz"
              f", group path at the MUF {float(ds.group.sel(path=0, ssn=r).mean()):.0f} km on average")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, len(SUNSPOTS), figsize=(8.4, 3.4), sharey=True,
                             constrained_layout=True)
    top = float(np.nanmax(muf.values))
    for ax, r in zip(axes, SUNSPOTS):
        mesh = ax.pcolormesh(ds.hour, ds.month, muf.sel(ssn=r).values, shading="nearest",
                             cmap="magma", vmin=0, vmax=top)
        ax.set_title(f"sunspot number {r}", fontsize=9)
        ax.set_xlabel("hour (UT)")
        ax.set_xticks(range(0, 24, 6))
    axes[0].set_ylabel("month")
    axes[0].set_yticks(range(1, 13))
    fig.colorbar(mesh, ax=axes, label="one-hop MUF (MHz)", shrink=0.9)
    fig.suptitle(f"{PATH['distance']:g} km east from {PATH['lat0']:g} N {PATH['lon0']:g} E", fontsize=10)
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
