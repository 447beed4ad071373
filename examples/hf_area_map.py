#!/usr/bin/python3
"""An area map: HF field strength from one transmitter over a grid of receivers.

A 1 kW transmitter near Frankfurt at 14 MHz, 12 UT in March, sunspot number
100: sweep.hf_predict runs one task per receiver (a LocalCluster, or the
cluster given by --client) over a latitude-longitude grid between 400 and
7000 km away; the median field strength is drawn on the grid.

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_area_map.py area.png
    ... --client tcp://scheduler:8786    ... --small (a coarse grid)
"""

import argparse

import numpy as np

from radioprop import sweep

TX = (50.1, 8.7)
F_MHZ, MONTH, HOUR, SSN = 14.0, 3, 12.0, 100


def receivers(small):
    step = 8.0 if small else 5.0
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
    points = [(la, lo) for la in lats for lo in lons]
    # Receivers closer than 400 km or beyond the method's 7000 km are left out.
    r0 = 6371.009
    p1, l1 = np.radians(TX)
    keep = []
    for la, lo in points:
        p2, l2 = np.radians((la, lo))
        c = np.sin(p1) * np.sin(p2) + np.cos(p1) * np.cos(p2) * np.cos(l2 - l1)
        d = r0 * np.arccos(np.clip(c, -1.0, 1.0))
        keep.append(400.0 <= d <= 6900.0)
    paths = [(TX, p) for p, k in zip(points, keep) if k]
    ds = sweep.hf_predict(paths, [MONTH], [HOUR], [SSN], [F_MHZ], client=args.client, power=0.0,
                          bandwidth=3000.0, noise="quiet rural")
    field = np.full(len(points), np.nan)
    field[np.flatnonzero(keep)] = ds.field.values[:, 0, 0, 0, 0]
    field = field.reshape(len(lats), len(lons))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8, 5.2), dpi=110)
    mesh = ax.pcolormesh(lons, lats, field, shading="nearest", cmap="magma", vmin=-40, vmax=40)
    fig.colorbar(mesh, ax=ax, label="median field strength (dB(1 uV/m))")
    ax.plot(TX[1], TX[0], "c*", ms=14, label="transmitter")
    ax.set_xlabel("longitude (degrees east)")
    ax.set_ylabel("latitude (degrees north)")
    ax.set_title(f"{F_MHZ:g} MHz, 1 kW, March, {HOUR:02.0f} UT, SSN {SSN}: {len(paths)} receivers")
    ax.legend(loc="lower left")
    ax.set_aspect(1.0 / np.cos(np.radians(45.0)))
    fig.tight_layout()
    fig.savefig(args.out)
    print(f"{len(paths)} receivers; field from {np.nanmin(field):.1f} to {np.nanmax(field):.1f} dB(1 uV/m)")


if __name__ == "__main__":
    main()
