#!/usr/bin/python3
"""O and X rays in three dimensions from 45 N 10 E, June noon.

plasma_volume gives the ionosphere with the IGRF main field over a block of
Europe; pellac_3d traces the ordinary and the extraordinary wave at 9 MHz
launched on eight bearings at three elevations, two hops each. The map shows
where the rays run over the ground and where they land (the X wave's rays
dashed), the other panel their heights: the low rays turn in the E layer,
the high ones in the F layer, and the X wave turns lower and lands at other
ranges than the O wave launched alike.

    PYTHONPATH=build/python /usr/bin/python3 examples/rays_3d.py rays_3d.png
    ... --small                           (a coarse volume, fewer rays)
"""

import argparse

import numpy as np

import radioprop
from radioprop import plot

ORIGIN = [45.0, 10.0]  # latitude, longitude (degrees)
MONTH, HOUR, SSN, YEAR = 6, 12, 100, 2024.5
FREQUENCY = 9.0  # MHz


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="rays_3d.png")
    parser.add_argument("--small", action="store_true", help="a coarse volume, fewer rays")
    args = parser.parse_args()

    step, dh = (0.5, 2.0) if not args.small else (1.0, 5.0)
    bearings = np.arange(0.0, 360.0, 45.0 if not args.small else 90.0)
    elevations = np.array([8.0, 20.0, 35.0])
    # every bearing at each elevation
    bearing, elevation = (a.ravel() for a in np.meshgrid(bearings, elevations))
    v = radioprop.plasma_volume(np.arange(30.0, 60.0 + step / 2, step),
                                np.arange(-12.0, 32.0 + step / 2, step),
                                np.arange(0.0, 500.0 + dh / 2, dh),
                                MONTH, HOUR, 0, SSN, field="igrf", year=YEAR)

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(1, 2, figsize=(11, 4.6), constrained_layout=True)
    for wave, style in (("O", "-"), ("X", "--")):
        rays = radioprop.pellac_3d(ORIGIN, elevation, bearing, FREQUENCY, v, wave=wave,
                                   max_hops=2, points=True)
        first = rays.ground_range.sel(hop=1).values if rays.sizes["hop"] else np.zeros(0)
        landed = first[np.isfinite(first)]
        print(f"{wave} wave: {len(landed)} of {rays.sizes['ray']} rays land, first hops "
              + (f"{landed.min():.0f} to {landed.max():.0f} km" if len(landed) else "none"))
        plot.rays_3d(rays, axes=axes, linestyle=style, label=f"{wave} ", legend=wave == "X")
    fig.suptitle(f"{FREQUENCY:g} MHz from 45 N 10 E, June {HOUR} UT, sunspot number {SSN}: "
                 "O wave solid, X wave dashed")
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
