#!/usr/bin/python3
"""An area map: HF field strength from one transmitter over a grid of receivers.

A 1 kW transmitter near Frankfurt at 14 MHz, 12 UT in March, sunspot number
100: one radioprop.hf_predict call takes a path per receiver of a
latitude-longitude grid between 400 and 7000 km away and runs them on the
library's threads (with --client, sweep.hf_predict runs one task per
receiver on that cluster); radioprop.plot.area_map draws the median field
strength on the grid (without coastlines: see its help).

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_area_map.py area.png
    ... --client tcp://scheduler:8786
    ... --small (a coarse grid in the method's geometry, seconds)
"""

import argparse

import numpy as np

import radioprop
from radioprop import plot, sweep

TX = (50.1, 8.7)
F_MHZ, MONTH, HOUR, SSN = 14.0, 3, 12.0, 100


def receivers(small):
    step = 16.0 if small else 5.0
    lats = np.arange(10.0, 74.1, step)
    lons = np.arange(-40.0, 60.1, step * 1.5)
    return lats, lons


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default="hf_area_map.png")
    parser.add_argument("--client", default=None)
    parser.add_argument("--small", action="store_true")
    args = parser.parse_args()
    lats, lons = receivers(args.small)
    points = np.array([(la, lo) for la in lats for lo in lons])
    # Receivers closer than 400 km or beyond the method's 7000 km are left out
    # (distances on the method's Earth, as hf_predict measures them).
    distance = radioprop.great_circle(TX, points, radius=6371.009).distance
    keep = (distance >= 400.0) & (distance <= 6900.0)
    settings = dict(power=0.0, bandwidth=3000.0, noise="quiet rural")
    if args.small:
        settings["geometry"] = "method"  # the method's geometry: seconds, not minutes
    if args.client is None:
        # One call: a path per receiver, on the library's threads.
        ends = np.tile(TX, (int(keep.sum()), 1))
        ds = radioprop.hf_predict(ends, points[keep], MONTH, HOUR, SSN, [F_MHZ], **settings)
        kept = ds.field.values[:, 0]
    else:
        paths = [(TX, tuple(p)) for p in points[keep]]
        ds = sweep.hf_predict(paths, [MONTH], [HOUR], [SSN], [F_MHZ], client=args.client,
                              **settings)
        kept = ds.field.values[:, 0, 0, 0, 0]
    field = np.full(len(points), np.nan)
    field[np.flatnonzero(keep)] = kept
    field = field.reshape(len(lats), len(lons))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8, 5.2), dpi=110)
    plot.area_map(lats, lons, field, transmitter=TX, ax=ax, vmin=-40, vmax=40,
                  label="median field strength (dB(1 uV/m))",
                  title=f"{F_MHZ:g} MHz, 1 kW, March, {HOUR:02.0f} UT, SSN {SSN}: "
                        f"{int(keep.sum())} receivers")
    fig.tight_layout()
    fig.savefig(args.out)
    print(f"{int(keep.sum())} receivers; field from {np.nanmin(field):.1f} to "
          f"{np.nanmax(field):.1f} dB(1 uV/m)")
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
