"""Sweeps: many independent radioprop calls on a Dask cluster.

Each independent unit of work (one microwave radial, one HF
path-month-hour-sunspot combination) is one Dask task whose core runs on one
thread; the results are gathered into labelled xarray Datasets. Where and in
what order the tasks run does not change the result.

client=None (the default) starts a LocalCluster of single-threaded worker
processes, one per core (or `workers`), and closes it afterwards.
client= also takes a distributed.Client or a scheduler address such as
"tcp://scheduler:8786" (the workers must be able to import radioprop), or
"serial" to run the tasks one after another in this process.
"""

import contextlib
import math
import os
import sys

import numpy as np

from . import plasma, zorvan
from .hf import sweep_hf_predict as hf_predict  # noqa: F401

__all__ = ["coverage", "hf_muf"]

# Sweeps with more tasks than this show a progress bar on a terminal.
PROGRESS_TASKS = 50


def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


@contextlib.contextmanager
def _open_client(client, workers):
    """The Dask client a sweep runs on, or None for the serial loop."""
    if isinstance(client, str) and client == "serial":
        yield None
        return
    from distributed import Client, LocalCluster

    if client is None:
        n = _cores() if workers is None else int(workers)
        if n < 1:
            raise ValueError("workers must be at least 1")
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as c:
            yield c
    elif isinstance(client, str):
        with Client(client) as c:
            yield c
    elif isinstance(client, Client):
        yield client
    else:
        raise TypeError("client must be None, 'serial', a scheduler address or a "
                        "distributed.Client")


def _run(task, arguments, client, workers, progress):
    """task(*a) for every a in arguments, in order: on the cluster or serially."""
    with _open_client(client, workers) as c:
        if c is None:
            return [task(*a) for a in arguments]
        futures = [c.submit(task, *a, pure=False) for a in arguments]
        try:
            show = progress if progress is not None else (
                len(futures) > PROGRESS_TASKS and sys.stdout.isatty())
            if show:
                from distributed import progress as progress_bar
                progress_bar(futures)
            return c.gather(futures)
        finally:
            c.cancel(futures)


def _radial_loss(ht, pol, f, terrain, levh, levm, xmax, zmax, nr, nc):
    """One radial: the Zorvan loss grid on one thread."""
    return zorvan(ht, pol, f, terrain.shape[1], terrain, len(levh), levh, levm,
                  xmax, zmax, nr, nc, threads=1)


def _radial_terrains(radials, azimuths):
    if isinstance(radials, dict):
        if azimuths is not None:
            raise ValueError("azimuths are the keys of the radials mapping; do not give both")
        azimuths = list(radials.keys())
        radials = list(radials.values())
    else:
        radials = list(radials)
    terrains = []
    for n, t in enumerate(radials):
        t = np.asarray(t, dtype=np.float64)
        if t.ndim != 2 or t.shape[0] != 5 or t.shape[1] < 2:
            raise ValueError(f"radial {n}: the terrain must be a 5 x M array with M >= 2, "
                             f"not of shape {t.shape}")
        terrains.append(t)
    if not terrains:
        raise ValueError("radials must hold at least one terrain")
    if azimuths is None:
        azimuths = 360.0 * np.arange(len(terrains)) / len(terrains)
    azimuths = np.asarray(azimuths, dtype=np.float64)
    if azimuths.shape != (len(terrains),):
        raise ValueError(f"{len(terrains)} radials need {len(terrains)} azimuths, "
                         f"not {azimuths.size}")
    return terrains, azimuths


def coverage(radials, *, f, ht, pol, levh, levm, xmax, zmax, nr, nc, azimuths=None,
             client=None, workers=None, progress=None):
    """Zorvan's loss for every radial of a site: Dataset loss(azimuth, range, height).

    radials   terrains, each 5 x M as zorvan takes it (range m, height m,
              conductivity S/m, relative permittivity, roughness m), as a
              sequence or as a mapping {azimuth in degrees: terrain}
    azimuths  degrees of each radial of a sequence; default evenly spaced
              from 0 over 360
    f, ht, pol, levh, levm, xmax, zmax, nr, nc
              zorvan's frequency (MHz), antenna height (m), polarisation,
              refractivity level heights (m) and values (M-units), range
              and height of the last row and column (m), rows and columns
    client, workers, progress
              where the tasks run (see the module help); progress: True or
              False to show a progress bar or not; None shows one on a
              terminal for more than 50 radials

    One task per radial. Returns an xarray Dataset with loss (dB) over
    azimuth (degrees), range (m) and height (m).

    Example:
      >>> sea = [[0, 20000], [0, 0], [4, 4], [70, 70], [0, 0]]
      >>> cov = sweep.coverage([sea] * 36, f=3000, ht=20, pol=1,
      ...                      levh=[20, 1000], levm=[330, 448], xmax=20e3,
      ...                      zmax=300, nr=101, nc=61)
      >>> cov.loss.sel(azimuth=90).plot()
    """
    import xarray as xr

    terrains, azimuths = _radial_terrains(radials, azimuths)
    levh = np.asarray(levh, dtype=np.float64).ravel()
    levm = np.asarray(levm, dtype=np.float64).ravel()
    arguments = [(ht, pol, f, t, levh, levm, xmax, zmax, nr, nc) for t in terrains]
    grids = _run(_radial_loss, arguments, client, workers, progress)
    loss = np.stack(grids)
    nr, nc = loss.shape[1], loss.shape[2]
    return xr.Dataset(
        {"loss": (("azimuth", "range", "height"), loss,
                  {"units": "dB", "long_name": "one-way propagation loss"})},
        coords={
            "azimuth": ("azimuth", azimuths, {"units": "degrees"}),
            "range": ("range", np.arange(nr) * (float(xmax) / (nr - 1)), {"units": "m"}),
            "height": ("height", np.arange(nc) * (float(zmax) / (nc - 1)), {"units": "m"}),
        },
        attrs={"frequency_mhz": float(f), "antenna_height_m": float(ht),
               "polarisation": int(pol)},
    )


# hf_muf's default scan: the MUF is refined between listed frequencies, so a
# coarse list finds it as well as a fine one.
HF_FREQUENCIES = np.arange(2.0, 41.0, 2.0)   # MHz
HF_ELEVATIONS = np.arange(1.0, 61.0, 1.0)    # degrees


def _hf_point(lon0, lat0, az, distance, month, hour, minute, ssn, hops, frequencies,
              elevations, hs, dh, dr, nh):
    """One path, month, hour and sunspot number: the MUF of each hop count and
    the group path (km) of the one-hop mode at the one-hop MUF."""
    from . import pellac_link

    # Columns a little past the receiver, so that rays landing there are traced.
    nr = max(4, int(math.ceil(distance / dr)) + 3)
    grid = plasma(lon0, lat0, az, ssn, month, hour, minute, dh, dr, nr, nh)
    options = dict(threads=1, points=False, max_hops=max(hops), elevations=elevations)
    muf = pellac_link(hs, distance, frequencies, dh, dr, grid, hops=hops, **options).muf
    group = math.nan
    if 1 in hops and math.isfinite(muf[hops.index(1)]):
        modes = pellac_link(hs, distance, [muf[hops.index(1)]], dh, dr, grid, hops=[1],
                            muf=False, **options).modes
        # Near the MUF the low and high rays meet; the low ray is the one heard.
        if modes:
            low = [m for m in modes if m.ray == "low"] or modes
            group = low[0].group
    return np.asarray(muf, dtype=np.float64), group


def hf_muf(paths, months, hours, ssn, hops=(1, 2, 3), *, minute=0, frequencies=None,
           elevations=None, hs=0.0, dh=2.0, dr=10.0, nh=300, client=None, workers=None,
           progress=None):
    """MUFs of HF paths over months, hours and sunspot numbers: an xarray Dataset.

    paths        (lon0, lat0, azimuth, ground range) of each path: origin in
                 degrees east and north, bearing in degrees clockwise from
                 north, receiver range in km
    months       months 1 to 12
    hours        hours of universal time (at `minute` past the hour)
    ssn          sunspot numbers
    hops         hop counts whose MUF is sought
    frequencies  MHz scanned by pellac_link (default 2 to 40 in 2 MHz); the
                 MUF is refined to 0.01 MHz between them
    elevations   launch elevations scanned, degrees (default 1 to 60 in 1)
    hs           start height of the rays, km
    dh, dr, nh   the plasma grid along each path: height and range steps
                 (km) and number of heights; the ranges reach past the receiver
    client, workers, progress
                 where the tasks run, as for coverage

    One task per path, month, hour and sunspot number: plasma along the
    path, then pellac_link at the receiver range. Returns a Dataset with
      muf(path, month, hour, ssn, hops)  MHz, NaN where no mode exists; the
                                         highest scanned frequency where it has
                                         a mode too (read it as "at least")
      group(path, month, hour, ssn)      km, group path of the one-hop mode
                                         at the one-hop MUF (NaN without one)
    and the path's lon0, lat0, azimuth and distance as coordinates.

    Example:
      >>> ds = sweep.hf_muf(paths=[(0, 45, 90, 1500)], months=range(1, 13),
      ...                   hours=range(24), ssn=[10, 100])
      >>> ds.muf.sel(path=0, ssn=100, hops=1).plot()
    """
    import xarray as xr

    paths = [tuple(float(v) for v in p) for p in paths]
    for n, p in enumerate(paths):
        if len(p) != 4:
            raise ValueError(f"path {n} must be (lon0, lat0, azimuth, ground range), not {p}")
    months, hours, ssn = list(months), list(hours), list(ssn)
    if any(float(h) != int(h) for h in hops):
        raise ValueError(f"hops must be whole numbers, not {list(hops)}")
    hops = [int(h) for h in hops]
    if not (paths and months and hours and ssn and hops):
        raise ValueError("paths, months, hours, ssn and hops must not be empty")
    frequencies = HF_FREQUENCIES if frequencies is None else np.asarray(frequencies, float)
    elevations = HF_ELEVATIONS if elevations is None else np.asarray(elevations, float)

    arguments = [(*p, m, h, minute, r, hops, frequencies, elevations, hs, dh, dr, nh)
                 for p in paths for m in months for h in hours for r in ssn]
    results = _run(_hf_point, arguments, client, workers, progress)
    shape = (len(paths), len(months), len(hours), len(ssn))
    muf = np.stack([r[0] for r in results]).reshape(shape + (len(hops),))
    group = np.array([r[1] for r in results], dtype=np.float64).reshape(shape)
    columns = np.array(paths).reshape(len(paths), 4)
    return xr.Dataset(
        {"muf": (("path", "month", "hour", "ssn", "hops"), muf,
                 {"units": "MHz", "long_name": "maximum usable frequency"}),
         "group": (("path", "month", "hour", "ssn"), group,
                   {"units": "km", "long_name": "group path of the one-hop mode at its MUF"})},
        coords={
            "path": np.arange(len(paths)),
            "lon0": ("path", columns[:, 0], {"units": "degrees east"}),
            "lat0": ("path", columns[:, 1], {"units": "degrees north"}),
            "azimuth": ("path", columns[:, 2], {"units": "degrees"}),
            "distance": ("path", columns[:, 3], {"units": "km"}),
            "month": months, "hour": ("hour", hours, {"units": "h UT"}), "ssn": ssn,
            "hops": hops,
        },
        attrs={"minute": minute, "start_height_km": float(hs)},
    )
