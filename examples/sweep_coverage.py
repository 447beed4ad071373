#!/usr/bin/python3
"""Coverage of a 3 GHz radar site over 36 synthetic radials, on Dask.

Each radial is 20 km of terrain: rolling hills that grow with azimuth, and
a sector of sea to the south-east. sweep.coverage runs Zorvan for every
radial as one task (a LocalCluster with a worker per core, or the cluster
given by --client) and the loss at one height is drawn over azimuth and
range on a polar plot.

    PYTHONPATH=build/python /usr/bin/python3 examples/sweep_coverage.py coverage.png
    ... --client tcp://scheduler:8786     (the same sweep on a cluster)
    ... --small                           (a coarse grid, seconds)
"""

import argparse

import numpy as np

from radioprop import sweep

RADIAL_KM = 20.0
SEA_SECTOR = (100.0, 170.0)  # degrees: the path runs out over the sea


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
    parser.add_argument("--client", help="scheduler address, e.g. tcp://host:8786")
    parser.add_argument("--height", type=float, default=50.0, help="height of the map, m")
    parser.add_argument("--small", action="store_true", help="a coarse grid and a short path")
    args = parser.parse_args()

    settings, length = dict(SETTINGS), RADIAL_KM * 1000.0
    if args.small:
        length = 5000.0
        settings.update(f=1000, xmax=length, zmax=100, nr=51, nc=41)
        args.height = min(args.height, 100.0)
    cov = sweep.coverage(radials(36, length), client=args.client, **settings)
    loss = cov.loss.sel(height=args.height, method="nearest")
    print(f"{cov.sizes['azimuth']} radials, loss at {float(loss.height):.0f} m: "
          f"{float(loss.min()):.1f} to {float(loss.max()):.1f} dB")

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(5.2, 4.4), subplot_kw={"projection": "polar"})
    ax.set_theta_zero_location("N")
    ax.set_theta_direction(-1)  # bearings clockwise from north
    # The first radial again at 360 degrees closes the circle.
    az = np.radians(np.append(cov.azimuth.values, 360.0))
    r_km = cov.range.values / 1000.0
    # 260 dB marks points in the ground: left grey.
    values = np.where(loss.values >= 260.0, np.nan, loss.values)
    ax.set_facecolor("0.75")
    ax.grid(False)
    mesh = ax.pcolormesh(az, r_km, np.append(values, values[:1], axis=0).T,
                         cmap="viridis_r", vmin=90, vmax=180, shading="nearest")
    ax.grid(True, alpha=0.3)
    ax.set_rticks(np.linspace(0, r_km[-1], 5)[1:])
    ax.set_rlabel_position(200)
    ax.set_title(f"Loss at {float(loss.height):.0f} m, {settings['f'] / 1000:g} GHz,"
                 f" antenna {settings['ht']} m (range km; grey: ground)", fontsize=9)
    fig.colorbar(mesh, ax=ax, label="loss (dB)", shrink=0.8, pad=0.1)
    fig.savefig(args.output, dpi=80)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
