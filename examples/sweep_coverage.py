#!/usr/bin/python3
"""Coverage of a 3 GHz radar site over 36 synthetic radials, on Dask.

Each radial is 20 km of terrain: rolling hills that grow with azimuth, and
a sector of sea to the south-east. sweep.coverage runs Zorvan for every
radial as one task (a LocalCluster with a worker per core, or the cluster
given by --client). Left: the loss at one height above the local ground over
azimuth and range; right: one radial over range and height, with its hills.

    PYTHONPATH=build/python /usr/bin/python3 examples/sweep_coverage.py coverage.png
    ... --client tcp://scheduler:8786     (the same sweep on a cluster)
    ... --small                           (12 radials on a coarse grid, seconds)
"""

import argparse

import numpy as np

from radioprop import plot, sweep

RADIAL_KM = 20.0
SEA_SECTOR = (100.0, 170.0)  # degrees: the path runs out over the sea
CUT_RADIAL = 5  # the radial drawn in range and height (50 degrees of 36: high hills)


def radials(count, length_m=RADIAL_KM * 1000.0, points=41):
    """{azimuth: 5 x M terrain} for `count` radials evenly spread over 360 degrees."""
    out = {}
    x = np.linspace(0.0, length_m, points)
    for n in range(count):
        az = 360.0 * n / count
        terrain = np.zeros((5, points))
        terrain[0] = x
        if SEA_SECTOR[0] <= az <= SEA_SECTOR[1]:
            terrain[2], terrain[3] = 4.0, 70.0  # sea water
        else:
            # Hills of 20 to 120 m rising from the site, three to six per radial.
            height = 20.0 + 100.0 * (0.5 + 0.5 * np.sin(np.radians(2.0 * az)))
            bumps = 3 + n % 4
            terrain[1] = height * np.sin(np.pi * bumps * x / length_m) ** 2 * (x / length_m)
            terrain[2], terrain[3] = 0.005, 15.0  # average ground
            terrain[4] = 1.0  # rms roughness, m
        out[az] = terrain
    return out


SETTINGS = dict(f=3000, ht=20, pol=1, levh=[20, 1000], levm=[330, 448],
                xmax=RADIAL_KM * 1000.0, zmax=300, nr=201, nc=151)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="sweep_coverage.png")
    parser.add_argument("--client", help="scheduler address, e.g. tcp://host:8786, or 'serial'")
    parser.add_argument("--height", type=float, default=50.0,
                        help="height of the map above the local ground, m")
    parser.add_argument("--small", action="store_true", help="a coarse grid and a short path")
    args = parser.parse_args()

    settings, length, count = dict(SETTINGS), RADIAL_KM * 1000.0, 36
    if args.small:
        count = 12
        length = 3000.0
        settings.update(f=300, xmax=length, zmax=100, nr=16, nc=11)
        args.height = min(args.height, 20.0)
    terrains = radials(count, length)
    cov = sweep.coverage(terrains, client=args.client, **settings)
    loss = sweep.loss_above_ground(cov, args.height)
    print(f"{cov.sizes['azimuth']} radials, loss {args.height:g} m above the ground: "
          f"{float(loss.min()):.1f} to {float(loss.max()):.1f} dB")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig = plt.figure(figsize=(10.4, 4.4), constrained_layout=True)
    left = fig.add_subplot(1, 2, 1, projection="polar")
    plot.coverage_map(cov, args.height, above_ground=True, ax=left,
                      title=f"Loss {args.height:g} m above the ground, "
                            f"{settings['f'] / 1000:g} GHz, antenna {settings['ht']} m\n"
                            "(range km; grey: ground)")
    # One radial over the hills, in range and height.
    az = float(cov.azimuth[CUT_RADIAL])
    right = fig.add_subplot(1, 2, 2)
    plot.coverage(cov.loss.sel(azimuth=az), terrains[az], ax=right,
                  title=f"The radial at {az:g} degrees")
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
