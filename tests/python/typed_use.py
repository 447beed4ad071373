"""A typed script using the package, checked by mypy --strict."""

import numpy as np
import numpy.typing as npt

import xarray as xr

import radioprop
from radioprop import plot, sweep


def first_hop_ranges(grid: npt.NDArray[np.float64]) -> list[float]:
    rays = radioprop.pellac_fan(0, np.arange(5.0, 40.0, 5.0), 10, 2, 10, grid, max_hops=2)
    return [float(r.hops[0, 0]) for r in rays if len(r.hops)]


def day_of_mufs() -> xr.Dataset:
    """Not run by the test: only its types are checked."""
    ds = sweep.hf_muf((0, 45, 90, 2000), months=6, hours=range(24), ssn=100, client="serial",
                      foF2_maps="ccir", errors="nan")
    plot.muf_hours(ds.muf.sel(path=0, month=6, ssn=100))
    sea = [[0, 5000], [0, 0], [4, 4], [70, 70], [0, 0]]
    cov = sweep.coverage([sea], f=300, ht=20, pol=1, levh=[20, 1000], levm=[330, 448],
                         xmax=5000, zmax=100, nr=21, nc=11, client="serial")
    print(sweep.loss_above_ground(cov, 10).shape)
    table = sweep.hf_predict(((55.75, 37.58), (52.49, -1.89)), 5, range(24), 10, [7.0, 14.0],
                             client="serial", geometry="method")
    return table


def planner_table() -> xr.Dataset:
    day = radioprop.hf_predict([55.75, 37.58], [52.49, -1.89], 5, np.arange(24.0), 10,
                               [7.0, 14.0], power=-10, noise="rural", geometry="method",
                               threads=2, errors="nan")
    return day


def pictures(day: xr.Dataset) -> None:
    """Not run by the test: only its types are checked."""
    plot.planner(day, value="reliability")
    way = radioprop.great_circle([55.75, 37.58], [[52.49, -1.89], [48.85, 2.35]])
    plot.area_map([50.0], [0.0, 10.0], [[1.0, 2.0]], transmitter=(55.75, 37.58),
                  label=f"{float(way.distance[0]):.0f} km")


def rays_in_three_dimensions() -> float:
    v: xr.Dataset = radioprop.plasma_volume(np.arange(40.0, 51.0), np.arange(5.0, 16.0),
                                            np.arange(0.0, 401.0, 5.0), 6, 12, 0, 100,
                                            field="dipole")
    rays = radioprop.pellac_3d([45, 10], [10, 30], 30, 9, v, wave="X", points=True, threads=2)
    return float(rays.point_group_path.max())


def main() -> None:
    g = radioprop.plasma(lon0=0, lat0=45, azimuth=90, ssn=100, month=6, hour=12, minute=0,
                         dh=2, dr=10, nr=60, nh=300)
    ray: radioprop.Ray = radioprop.pellac(0, 20, 10, 2, 10, 60, 300, g)
    k: int = ray.k
    top: float = float(ray.height.max())
    link = radioprop.pellac_link(0, 500, [4.0, 8.0], 2, 10, g, hops=[1])
    mode: radioprop.LinkMode
    for mode in link.modes:
        print(mode.frequency, mode.ray)
    loss = radioprop.zorvan(20, 1, 300, 2, [[0, 5000], [0, 0], [4, 4], [70, 70], [0, 0]], 2,
                            [20, 1000], [330, 448], 5000, 100, 21, 11, threads=1)
    print(k, top, loss.shape, first_hop_ranges(g), radioprop.__version__)
    print(float(planner_table().snr.max()), rays_in_three_dimensions())


if __name__ == "__main__":
    main()
