"""Sweeps: many independent radioprop calls on a Dask cluster.

Each independent unit of work (one microwave radial, one HF
path-month-hour-sunspot combination) is one Dask task whose core runs on one
thread; the results are gathered into labelled xarray Datasets with CF-style
attributes and a record of every input (the Dataset's attributes), ready for
Dataset.to_netcdf. Where and in what order the tasks run does not change the
result. Where a list is taken a single value is taken too.

client=None (the default) starts a LocalCluster of single-threaded worker
processes, one per core (or `workers`), and closes it afterwards.
client= also takes a distributed.Client or a scheduler address such as
"tcp://scheduler:8786" (the workers must be able to import radioprop), or
"serial" to run the tasks one after another in this process.
"""

from __future__ import annotations

import math
import warnings
from collections.abc import Mapping, Sequence
from typing import TYPE_CHECKING, Any, Literal, Optional

import numpy as np
import numpy.typing as npt

from . import Field, FoF2Maps, Profile, pellac_link, plasma, zorvan
from ._tasks import (DB, PROGRESS_TASKS, ClientLike, Failed, Values, _finite, _is_ends,  # noqa: F401
                     _one, _run, _values, _whole, check_errors, failed_labels, provenance)
from .geodesy import great_circle
from .hf import sweep_hf_predict as hf_predict

if TYPE_CHECKING:
    import xarray as xr

__all__ = ["coverage", "loss_above_ground", "hf_muf", "hf_predict"]

# Zorvan's value for grid points on and below the ground.
GROUND_LOSS = 260.0

# ---- coverage ------------------------------------------------------------

def _radial_loss(ht: float, pol: float, f: float, terrain: npt.NDArray[np.float64],
                 levh: npt.NDArray[np.float64], levm: npt.NDArray[np.float64], xmax: float,
                 zmax: float, nr: int, nc: int) -> npt.NDArray[np.float64]:
    """One radial: the Zorvan loss grid on one thread."""
    return zorvan(ht, pol, f, terrain.shape[1], terrain, len(levh), levh, levm,
                  xmax, zmax, nr, nc, threads=1)


def _is_table(value: Any) -> bool:
    """One 2-D table of numbers (terrains of different lengths are not one)."""
    try:
        return np.asarray(value, dtype=np.float64).ndim == 2
    except (TypeError, ValueError):
        return False


def _radial_terrains(radials: Any, azimuths: Any
                     ) -> tuple[list[npt.NDArray[np.float64]], npt.NDArray[np.float64]]:
    if isinstance(radials, Mapping):
        if azimuths is not None:
            raise ValueError("azimuths are the keys of the radials mapping; do not give both")
        azimuths = list(radials.keys())
        radials = list(radials.values())
    elif _is_table(radials):
        radials = [radials]  # one terrain is one radial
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
    azimuths = np.asarray(_values(azimuths, "azimuths"), dtype=np.float64)
    if azimuths.shape != (len(terrains),):
        raise ValueError(f"{len(terrains)} radials need {len(terrains)} azimuths, "
                         f"not {azimuths.size}")
    _finite(list(azimuths), "azimuths", "degrees")
    return terrains, azimuths


def coverage(radials: Any, *, f: float, ht: float, pol: int, levh: Values, levm: Values,
             xmax: float, zmax: float, nr: int, nc: int, azimuths: Optional[Values] = None,
             client: ClientLike = None, workers: Optional[int] = None,
             progress: Optional[bool] = None,
             errors: Literal["raise", "nan"] = "raise") -> xr.Dataset:
    """Zorvan's loss for every radial of a site: Dataset loss(azimuth, range, height).

    Parameters
    ----------
    radials
        Terrains, each 5 x M as zorvan takes it (range m, height m,
        conductivity S/m, relative permittivity, roughness m), as a sequence,
        as a mapping {azimuth in degrees: terrain}, or one terrain.
    azimuths
        Degrees of each radial of a sequence; default evenly spaced from 0
        over 360.
    f, ht, pol, levh, levm, xmax, zmax, nr, nc
        Zorvan's frequency (MHz), antenna height (m), polarisation,
        refractivity level heights (m) and values (M-units), range and
        height of the last row and column (m), rows and columns.
    client, workers, progress
        Where the tasks run (see the module help); progress: True or False
        to show a progress bar or not, None to show one for more than 50
        radials; only where one can be seen (a terminal or a notebook).
    errors
        'raise' (default): the first failed task's error. 'nan': the good
        results are kept, the failed tasks' cells are NaN and their
        messages in the attribute ``failed``.

    Returns
    -------
    xarray.Dataset
        One task per radial, with the variables::

          loss(azimuth, range, height)     dB; NaN on and below the ground (and
                                           where the model gives no number)
          ground(azimuth, range, height)   1 on and below the ground, else 0
          terrain_height(azimuth, range)   m, the terrain under each range
          height_above_ground(azimuth, range, height)
                                           m, coordinate (see loss_above_ground)
          terrain(azimuth, point, field)   the terrains given (NaN past a
                                           radial's last point)

        and every input among the attributes.

    Examples
    --------
    >>> sea = [[0, 20000], [0, 0], [4, 4], [70, 70], [0, 0]]
    >>> cov = sweep.coverage([sea] * 36, f=3000, ht=20, pol=1,
    ...                      levh=[20, 1000], levm=[330, 448], xmax=20e3,
    ...                      zmax=300, nr=101, nc=61)
    >>> cov.loss.sel(azimuth=90).plot()
    """
    import xarray as xr

    keep = check_errors(errors)
    terrains, azimuths = _radial_terrains(radials, azimuths)
    levh_a = np.asarray(_values(levh, "levh"), dtype=np.float64)
    levm_a = np.asarray(_values(levm, "levm"), dtype=np.float64)
    f_, ht_, pol_ = _one(f, "f"), _one(ht, "ht"), _one(pol, "pol")
    xmax_, zmax_ = _one(xmax, "xmax"), _one(zmax, "zmax")
    for value, name in ((xmax_, "xmax"), (zmax_, "zmax")):
        _finite([value], name, "m", above=0.0)
    nr_ = _whole([_one(nr, "nr")], "nr", 2, 2**31 - 1)[0]
    nc_ = _whole([_one(nc, "nc")], "nc", 2, 2**31 - 1)[0]
    arguments = [(ht_, pol_, f_, t, levh_a, levm_a, xmax_, zmax_, nr_, nc_) for t in terrains]
    labels = [f"radial {n} (azimuth {a:g} degrees)" for n, a in enumerate(azimuths)]
    results = _run(_radial_loss, labels, arguments, client, workers, progress, keep=keep)
    failed = failed_labels(results)
    loss = np.stack([np.full((nr_, nc_), np.nan) if isinstance(r, Failed) else r
                     for r in results])

    ranges = np.arange(nr_) * (xmax_ / (nr_ - 1))
    heights = np.arange(nc_) * (zmax_ / (nc_ - 1))
    ground = loss == GROUND_LOSS
    loss = np.where(ground, np.nan, loss)
    terrain_height = np.stack([np.interp(ranges, t[0], t[1]) for t in terrains])
    points = max(t.shape[1] for t in terrains)
    table = np.full((len(terrains), points, 5), np.nan)
    for n, t in enumerate(terrains):
        table[n, :t.shape[1]] = t.T
    cube = ("azimuth", "range", "height")
    return xr.Dataset(
        {"loss": (cube, loss, {"units": DB, "long_name": "one-way propagation loss in dB",
                               "comment": "NaN on and below the ground (see ground) and where "
                                          "the model gives no number"}),
         "ground": (cube, ground.astype(np.int8),
                    {"long_name": "grid point on or below the ground", "flag_values":
                     np.array([0, 1], dtype=np.int8), "flag_meanings": "air ground"}),
         "terrain_height": (("azimuth", "range"), terrain_height,
                            {"units": "m", "standard_name": "surface_altitude",
                             "long_name": "terrain height under each range (linear between "
                                          "the terrain points)"}),
         "terrain": (("azimuth", "point", "field"), table,
                     {"long_name": "terrain table of each radial, as given to zorvan "
                                   "(NaN past its last point)",
                      "units_of_fields": "m m S/m 1 m"})},
        coords={
            "azimuth": ("azimuth", azimuths,
                        {"units": "degree", "long_name": "bearing of the radial, clockwise "
                                                         "from north"}),
            "range": ("range", ranges, {"units": "m", "long_name": "ground range"}),
            "height": ("height", heights,
                       {"units": "m", "standard_name": "altitude", "positive": "up",
                        "long_name": "height above the datum of the terrain heights"}),
            "height_above_ground": (cube, heights[None, None, :] - terrain_height[:, :, None],
                                    {"units": "m", "standard_name": "height",
                                     "positive": "up",
                                     "long_name": "height above the local ground"}),
            "field": ("field", ["range", "height", "conductivity", "permittivity",
                                "roughness"]),
        },
        attrs=provenance("sweep.coverage", {
            "f": f_, "ht": ht_, "pol": int(pol_), "levh": levh_a, "levm": levm_a,
            "xmax": xmax_, "zmax": zmax_, "nr": nr_, "nc": nc_}, failed=failed),
    )


def loss_above_ground(cov: xr.Dataset, heights: Values) -> xr.DataArray:
    """The loss of a coverage Dataset at heights above the local ground.

    heights  m above the terrain under each range (one or several)

    Returns loss(azimuth, range, height_above_ground) in dB, linear in
    height between the grid columns; NaN below the ground and above the
    grid.

    Example: the loss 10 m above the ground around the site:
      >>> sweep.loss_above_ground(cov, 10).sel(height_above_ground=10)
    """
    import xarray as xr

    wanted = np.asarray(_values(heights, "heights"), dtype=np.float64)
    grid = cov.height.values
    loss = cov.loss.values
    out = np.full(loss.shape[:2] + (wanted.size,), np.nan)
    for a in range(loss.shape[0]):
        for r in range(loss.shape[1]):
            z = cov.terrain_height.values[a, r] + wanted
            out[a, r] = np.interp(z, grid, loss[a, r], left=np.nan, right=np.nan)
    return xr.DataArray(
        out, dims=("azimuth", "range", "height_above_ground"),
        coords={"azimuth": cov.azimuth, "range": cov.range,
                "height_above_ground": ("height_above_ground", wanted,
                                        {"units": "m", "standard_name": "height",
                                         "positive": "up"})},
        name="loss", attrs=dict(cov.loss.attrs))


# ---- hf_muf --------------------------------------------------------------

# hf_muf's default scan: the MUF is refined between listed frequencies, so a
# coarse list finds it as well as a fine one.
HF_FREQUENCIES = np.arange(2.0, 41.0, 2.0)   # MHz
HF_ELEVATIONS = np.arange(1.0, 61.0, 1.0)    # degrees
# The plasma model's keywords hf_muf passes on when they are given.
PLASMA_KEYWORDS = ("foF2_maps", "field", "year", "profile")


def _hf_point(lon0: float, lat0: float, az: float, distance: float, month: int, hour: int,
              minute: int, ssn: float, hops: list[int], frequencies: npt.NDArray[np.float64],
              elevations: npt.NDArray[np.float64], hs: float, dh: float, dr: float, nh: int,
              model: dict[str, Any]) -> tuple[npt.NDArray[np.float64], float,
                                              npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """One path, month, hour and sunspot number: the MUF of each hop count,
    the group path (km) of the one-hop mode at the one-hop MUF, and each hop
    count's MUF of the E and of the F layer."""
    # Columns a little past the receiver, so that rays landing there are traced.
    nr = max(4, int(math.ceil(distance / dr)) + 3)
    grid = plasma(lon0, lat0, az, ssn, month, hour, minute, dh, dr, nr, nh, **model)
    if not np.all(np.isfinite(grid)):
        raise ValueError("the ionosphere model gives no finite plasma frequency along the "
                         "path at this sunspot number")
    options: dict[str, Any] = dict(threads=1, points=False, max_hops=max(hops),
                                   elevations=elevations)
    link = pellac_link(hs, distance, frequencies, dh, dr, grid, hops=hops, **options)
    muf = link.muf
    group = math.nan
    if 1 in hops and math.isfinite(muf[hops.index(1)]):
        modes = pellac_link(hs, distance, [muf[hops.index(1)]], dh, dr, grid, hops=[1],
                            muf=False, **options).modes
        # Near the MUF the low and high rays meet; the low ray is the one heard.
        if modes:
            low = [m for m in modes if m.ray == "low"] or modes
            group = low[0].group
    return (np.asarray(muf, dtype=np.float64), group, np.asarray(link.muf_e, dtype=np.float64),
            np.asarray(link.muf_f, dtype=np.float64))


PATH_FIELDS = ("lat0", "lon0", "azimuth", "distance")


def _is_one_path(paths: Any) -> bool:
    if isinstance(paths, Mapping) or _is_ends(paths):
        return True
    a = np.asarray(paths, dtype=object)
    return a.ndim == 1 and a.size > 0 and not isinstance(a[0], (Sequence, np.ndarray, Mapping))


def _path(p: Any, n: int) -> tuple[float, float, float, float]:
    """(lon0, lat0, azimuth, distance) of a path given by its two ends
    ((lat, lon), (lat, lon)), by named fields, or (deprecated) as
    (lon0, lat0, azimuth, ground range)."""
    if isinstance(p, Mapping):
        missing = [k for k in PATH_FIELDS if k not in p]
        if missing or len(p) != len(PATH_FIELDS):
            raise ValueError(f"path {n} must name {', '.join(PATH_FIELDS)}, not "
                             f"{', '.join(map(str, p))}")
        lat0, lon0, az, distance = (_one(p[k], f"path {n}: {k}") for k in PATH_FIELDS)
    elif _is_ends(p):
        ends = np.asarray(p, dtype=np.float64)
        _finite(list(ends[:, 0]), f"path {n}: latitude", "degrees", -90.0, 90.0)
        _finite(list(ends[:, 1]), f"path {n}: longitude", "degrees")
        g = great_circle(ends[0], ends[1])
        lat0, lon0, az, distance = ends[0, 0], ends[0, 1], g.azimuth, g.distance
    else:
        values = _values(p, f"path {n}")
        if len(values) != 4:
            raise ValueError(f"path {n} must be ((lat, lon), (lat, lon)) of its ends or "
                             f"{{'lat0', 'lon0', 'azimuth', 'distance'}}, not {p!r}")
        warnings.warn("a path as (lon0, lat0, azimuth, ground range) is deprecated: give its "
                      "ends ((lat, lon), (lat, lon)) or the fields lat0, lon0, azimuth, "
                      "distance", DeprecationWarning, stacklevel=5)
        lon0, lat0, az, distance = values
    _finite([lon0], f"path {n}: lon0", "degrees")
    _finite([lat0], f"path {n}: lat0", "degrees", -90.0, 90.0)
    _finite([az], f"path {n}: azimuth", "degrees")
    _finite([distance], f"path {n}: the ground range", "km", above=0.0)
    return (float(lon0), float(lat0), float(az), float(distance))


def _paths(paths: Any) -> list[tuple[float, float, float, float]]:
    out = [_path(p, n) for n, p in enumerate([paths] if _is_one_path(paths) else paths)]
    if not out:
        raise ValueError("paths must not be empty")
    return out


def _time_of_day(hours: list[float], minute: float) -> list[tuple[int, int]]:
    """Each hour (fractional hours too) at `minute` past it, as the whole hour
    and minute plasma takes."""
    out = []
    for h in hours:
        minutes = h * 60.0 + minute
        whole = round(minutes)
        if abs(minutes - whole) > 1e-6:
            raise ValueError(f"hours and minute must fall on whole minutes: hour {h:g} at "
                             f"minute {minute:g} is {minutes:g} minutes")
        out.append((int(whole // 60), int(whole % 60)))
    return out


def hf_muf(paths: Any, months: Values, hours: Values, ssn: Values,
           hops: Values = (1, 2, 3), *, minute: float = 0, frequencies: Optional[Values] = None,
           elevations: Optional[Values] = None, hs: float = 0.0, dh: float = 2.0,
           dr: float = 10.0, nh: int = 300, foF2_maps: Optional[FoF2Maps] = None,
           field: Optional[Field] = None, year: Optional[float] = None,
           profile: Optional[Profile] = None, client: ClientLike = None,
           workers: Optional[int] = None, progress: Optional[bool] = None,
           errors: Literal["raise", "nan"] = "raise") -> xr.Dataset:
    """MUFs of HF paths over months, hours and sunspot numbers: an xarray Dataset.

    Parameters
    ----------
    paths
        Each path (or one path) by its ends ``((lat, lon), (lat, lon))`` in
        degrees (the package's order for a place; the great circle from
        radioprop.geodesy), or by named fields ``{"lat0": ..., "lon0": ...,
        "azimuth": ..., "distance": ...}`` (degrees, degrees clockwise from
        north, km). The form (lon0, lat0, azimuth, ground range) still
        works, with a DeprecationWarning.
    months
        Months 1 to 12.
    hours
        Hours of universal time, fractional hours too (0.5 is 00:30), at
        `minute` past the hour.
    ssn
        Sunspot numbers.
    hops
        Hop counts whose MUF is sought, 1 to 10, each once.
    frequencies
        MHz scanned by pellac_link (default 2 to 40 in 2 MHz); the MUF is
        refined to 0.01 MHz between them.
    elevations
        Launch elevations scanned, degrees (default 1 to 60 in 1).
    hs
        Start height of the rays, km.
    dh, dr, nh
        The plasma grid along each path: height and range steps (km) and
        number of heights; the ranges reach past the receiver.
    foF2_maps, field, year, profile
        The ionosphere model's options, passed to radioprop.plasma as given
        (None: not passed, the model's default).
    client, workers, progress
        Where the tasks run, as for coverage.
    errors
        'raise' (default): the first failed task's error. 'nan': the good
        results are kept, the failed tasks' cells are NaN and their
        messages in the attribute ``failed``.

    Each of months, hours, ssn and hops may be one value or a sequence.

    Returns
    -------
    xarray.Dataset, one task per path, month, hour and sunspot number
    (plasma along the path, then pellac_link at the receiver range), with
      muf(path, month, hour, ssn, hops)  MHz, NaN where no mode exists; found
                                         by pellac_link on its own probe
                                         frequencies, not capped at the
                                         scanned ones
      muf_e, muf_f (the same)            MHz, the MUF of the E and of the F
                                         modes (rays turning below and above
                                         130 km); muf is the higher
      group(path, month, hour, ssn)      km, group path of the one-hop mode
                                         at the one-hop MUF (NaN without one)
    the path's lon0, lat0, azimuth, distance and grid columns as coordinates,
    the minute past each hour as a coordinate of hour, and every input among
    the attributes.

    Examples
    --------
    >>> ds = sweep.hf_muf(paths=[((45, 0), (44.2, 19.0))], months=range(1, 13),
    ...                   hours=range(24), ssn=[10, 100])
    >>> ds.muf.sel(path=0, ssn=100, hops=1).plot()
    """
    import xarray as xr

    keep = check_errors(errors)
    path_list = _paths(paths)
    month_list = _whole(_values(months, "months"), "months", 1, 12)
    hour_list = _values(hours, "hours")
    _finite(hour_list, "hours", "h")
    ssn_list = _values(ssn, "ssn")
    _finite(ssn_list, "ssn", "sunspot number")
    hop_list = _whole(_values(hops, "hops"), "hops", 1, 10)
    if len(set(hop_list)) != len(hop_list):
        raise ValueError(f"hops must name each hop count once, not {hop_list}")
    minute_ = _one(minute, "minute")
    _finite([minute_], "minute", "min")
    times = _time_of_day(hour_list, minute_)
    hs_, dh_, dr_ = _one(hs, "hs"), _one(dh, "dh"), _one(dr, "dr")
    _finite([hs_], "hs", "km", low=0.0)
    _finite([dh_], "dh", "km", above=0.0)
    _finite([dr_], "dr", "km", above=0.0)
    nh_ = _whole([_one(nh, "nh")], "nh", 6, 2001)[0]
    scan_f = HF_FREQUENCIES if frequencies is None else np.asarray(
        _values(frequencies, "frequencies"), dtype=np.float64)
    scan_e = HF_ELEVATIONS if elevations is None else np.asarray(
        _values(elevations, "elevations"), dtype=np.float64)
    given = dict(foF2_maps=foF2_maps, field=field, year=year, profile=profile)
    model = {k: v for k, v in given.items() if v is not None}

    arguments, labels = [], []
    for n, p in enumerate(path_list):
        for m in month_list:
            for h, (hour, minute_past) in zip(hour_list, times):
                for r in ssn_list:
                    arguments.append((*p, m, hour, minute_past, r, hop_list, scan_f, scan_e,
                                      hs_, dh_, dr_, nh_, model))
                    labels.append(f"path {n}, month {m}, hour {h:g}, ssn {r:g}")
    results = _run(_hf_point, labels, arguments, client, workers, progress, keep=keep)
    failed = failed_labels(results)
    nothing = np.full(len(hop_list), np.nan)
    results = [(nothing, math.nan, nothing, nothing) if isinstance(r, Failed) else r
               for r in results]
    shape = (len(path_list), len(month_list), len(hour_list), len(ssn_list))
    muf, muf_e, muf_f = (np.stack([r[k] for r in results]).reshape(shape + (len(hop_list),))
                         for k in (0, 2, 3))
    at_top = int(np.count_nonzero(muf == scan_f.max()))
    if at_top:
        warnings.warn(f"the MUF of {at_top} of {muf.size} cells is the highest scanned frequency, "
                      f"{scan_f.max():g} MHz, which still has a mode: read it as a lower bound, "
                      f"or scan higher frequencies", UserWarning, stacklevel=2)
    group = np.array([r[1] for r in results], dtype=np.float64).reshape(shape)
    columns = np.array(path_list).reshape(len(path_list), 4)
    grid_columns = [max(4, int(math.ceil(p[3] / dr_)) + 3) for p in path_list]
    inputs: dict[str, Any] = {"minute": minute_, "hs": hs_, "dh": dh_, "dr": dr_, "nh": nh_,
                              "frequencies": scan_f, "elevations": scan_e, **given}
    return xr.Dataset(
        {"muf": (("path", "month", "hour", "ssn", "hops"), muf,
                 {"units": "MHz", "long_name": "maximum usable frequency"}),
         "muf_e": (("path", "month", "hour", "ssn", "hops"), muf_e,
                   {"units": "MHz", "long_name": "MUF of the E modes"}),
         "muf_f": (("path", "month", "hour", "ssn", "hops"), muf_f,
                   {"units": "MHz", "long_name": "MUF of the F modes"}),
         "group": (("path", "month", "hour", "ssn"), group,
                   {"units": "km", "long_name": "group path of the one-hop mode at its MUF"})},
        coords={
            "path": np.arange(len(path_list)),
            "lon0": ("path", columns[:, 0], {"units": "degrees_east",
                                             "standard_name": "longitude",
                                             "long_name": "longitude of the path origin"}),
            "lat0": ("path", columns[:, 1], {"units": "degrees_north",
                                             "standard_name": "latitude",
                                             "long_name": "latitude of the path origin"}),
            "azimuth": ("path", columns[:, 2], {"units": "degree",
                                                "long_name": "bearing of the path, clockwise "
                                                             "from north"}),
            "distance": ("path", columns[:, 3], {"units": "km",
                                                 "long_name": "ground range of the receiver"}),
            "grid_columns": ("path", np.array(grid_columns),
                             {"long_name": "ground ranges of the plasma grid"}),
            "month": ("month", month_list, {"long_name": "month of the year"}),
            "hour": ("hour", hour_list, {"units": "h", "long_name": "universal time"}),
            "minute_of_hour": ("hour", [m for _, m in times],
                               {"units": "minute",
                                "long_name": "minute past the whole hour given to plasma"}),
            "ssn": ("ssn", ssn_list, {"long_name": "sunspot number"}),
            "hops": ("hops", hop_list, {"long_name": "number of hops"}),
        },
        attrs=provenance("sweep.hf_muf", inputs, failed=failed),
    )
