#!/usr/bin/python3
"""Fans of HF rays at 5, 10 and 15 MHz from a transmitter 1 km up.

plasma gives the noon ionosphere of June along a path east from 45 N 0 E;
pellac_fan traces rays launched from 5 to 45 degrees at each frequency on
every core. Each panel draws one frequency's rays over the plasma grid:
the low rays come back to the ground, the high ones at the higher
frequencies go through the F2 peak and leave the top of the grid.

    PYTHONPATH=build/python /usr/bin/python3 examples/hf_fan.py hf_fan.png
    ... --small                           (a coarse grid, fewer rays)
"""

import argparse

import numpy as np

import radioprop
from radioprop import plot

ORIGIN = (0.0, 45.0, 90.0)  # lon0, lat0, azimuth (degrees)
MONTH, HOUR, SSN = 6, 12, 100
FREQUENCIES = (5.0, 10.0, 15.0)  # MHz
START_KM = 1.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="hf_fan.png")
    parser.add_argument("--small", action="store_true", help="a coarse grid, fewer rays")
    args = parser.parse_args()

    dh, dr, nr, nh = (1.0, 5.0, 601, 500) if not args.small else (4.0, 20.0, 100, 120)
    elevations = np.arange(5.0, 45.1, 5.0) if not args.small else np.array([10.0, 30.0])
    grid = radioprop.plasma(*ORIGIN, SSN, MONTH, HOUR, 0, dh, dr, nr, nh)

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(len(FREQUENCIES), 1, figsize=(9, 8.4), constrained_layout=True,
                             sharex=True)
    for ax, f in zip(axes, FREQUENCIES):
        rays = radioprop.pellac_fan(START_KM, elevations, f, dh, dr, grid, max_hops=3)
        landed = [r.hops[0, 0] for r in rays if len(r.hops)]
        print(f"{f:4.1f} MHz: {len(landed)} of {len(rays)} rays come back, first hops "
              + (f"{min(landed):.0f} to {max(landed):.0f} km" if landed else "none"))
        plot.rays(grid, dh, dr, rays, ax=ax, legend=ax is axes[0],
                  title=f"{f:g} MHz from {START_KM:g} km, June 12 UT, sunspot number {SSN}")
    for ax in axes[:-1]:
        ax.set_xlabel("")
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
