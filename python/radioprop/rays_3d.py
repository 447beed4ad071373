"""Rays in three dimensions: a volume of the ionosphere and fans of HF rays
through it, both as xarray Datasets.

plasma_volume evaluates the layer model of plasma in every column of a
latitude x longitude x height grid, with the geomagnetic main field and an
electron collision-frequency profile; pellac_3d traces the ordinary or
extraordinary wave (or a plasma without field) through such a volume with
Haselgrove's equations, hop after hop, and gives per hop where the ray lands,
its paths, its absorption, its spreading loss and its polarisation.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Literal, Optional, Union

import numpy as np
import numpy.typing as npt

from . import _radioprop
from ._tasks import DB, provenance

if TYPE_CHECKING:
    import xarray as xr

__all__ = ["plasma_volume", "pellac_3d"]

Number = Union[float, int, np.number[Any]]
#: The wave traced: ordinary, extraordinary, or a plasma without field.
Wave = Literal["O", "X", "none"]

# The volume's dimensions, in the order of its arrays (latitude fastest in
# the cores' storage).
VOLUME_DIMS = ("latitude", "longitude", "height")
# The parameters of the collision-frequency profile, in the cores' order.
COLLISION_TERMS = ("nu1", "h1", "a1", "nu2", "h2", "a2")
_COLLISIONS = ("nu(h) = nu1 exp(-a1 (h - h1)) + nu2 exp(-a2 (h - h2)), "
               "nu in s-1, h in km, a in km-1")

_VOLUME_TITLE = "Climatological ionosphere on a latitude-longitude-height grid"
_VOLUME_REFERENCES = ("layer model and foF2 maps of radioprop.plasma; main field IGRF or the "
                      "layer model's eccentric dipole; double-exponential electron "
                      "collision-frequency profile")
_RAYS_TITLE = "HF rays in three dimensions through a magnetised ionosphere"
_RAYS_REFERENCES = ("Haselgrove's ray equations with the Appleton-Hartree refractive index "
                    "(Haselgrove 1955; Budden 1985); absorption in the weak-absorption "
                    "approximation along the real ray; spreading loss from neighbouring rays")

_FIELD = {
    "b_north": "northward component of the geomagnetic main field",
    "b_east": "eastward component of the geomagnetic main field",
    "b_down": "downward component of the geomagnetic main field",
}

# The hop table's columns: name, units, long name.
_HOPS = (
    ("landing_latitude", "degrees_north", "latitude of the ground contact"),
    ("landing_longitude", "degrees_east", "longitude of the ground contact"),
    ("ground_range", "km", "great-circle distance of the ground contact from the origin"),
    ("arrival_bearing", "degree", "bearing of the ray's travel at the landing, clockwise from north"),
    ("arrival_elevation", "degree", "elevation of the arriving ray above the horizontal"),
    ("group_path", "km", "group path from the launch"),
    ("phase_path", "km", "phase path from the launch"),
    ("apex_height", "km", "height of the highest point of the hop"),
    ("apex_latitude", "degrees_north", "latitude of the highest point of the hop"),
    ("apex_longitude", "degrees_east", "longitude of the highest point of the hop"),
    ("deviation", "km", "distance from the launch great circle, positive to its right"),
    ("absorption", DB, "absorption along the ray from the launch"),
    ("loss", DB, "spreading loss from the ray tube (NaN with spreading=False)"),
    ("axial_ratio", "1", "minor over major axis of the landing polarisation, positive "
                         "right-handed about the arriving ray"),
    ("tilt", "degree", "major axis of the polarisation from the horizontal in the wave front"),
)
_POINTS = (
    ("point_latitude", "degrees_north", "latitude of the recorded point"),
    ("point_longitude", "degrees_east", "longitude of the recorded point"),
    ("point_height", "km", "height of the recorded point"),
    ("point_group_path", "km", "group path of the recorded point"),
    ("point_phase_path", "km", "phase path of the recorded point"),
    ("point_absorption", DB, "absorption up to the recorded point"),
)


def _axis_attrs(name: str) -> dict[str, str]:
    return {
        "latitude": {"standard_name": "latitude", "long_name": "latitude",
                     "units": "degrees_north", "axis": "Y"},
        "longitude": {"standard_name": "longitude", "long_name": "longitude",
                      "units": "degrees_east", "axis": "X"},
        "height": {"standard_name": "height", "long_name": "height above the spherical Earth",
                   "units": "km", "positive": "up", "axis": "Z"},
    }[name]


def plasma_volume(lat: npt.ArrayLike, lon: npt.ArrayLike, heights: npt.ArrayLike,
                  month: Number, hour: Number, minute: Number, ssn: Number, *,
                  foF2_maps: Optional[Literal["ursi", "ccir"]] = None,
                  field: Optional[Literal["dipole", "igrf"]] = None,
                  year: Optional[Number] = None,
                  profile: Optional[Literal["text", "consistent"]] = None,
                  collisions: Optional[npt.ArrayLike] = None) -> xr.Dataset:
    """A volume of the ionosphere on a latitude x longitude x height grid.

    Each column is the profile of the layer model of `plasma` at that point
    (the same maps and options), with the geomagnetic main field at every
    point and an electron collision-frequency height profile: the medium of
    `pellac_3d`. The values equal those of the Octave function to the bit.

    Parameters
    ----------
    lat : array_like, degrees
        Latitudes, at least 4, increasing in equal steps, within [-90, 90].
    lon : array_like, degrees east
        Longitudes, at least 4, increasing in equal steps, spanning less
        than 360 degrees (a grid of 360 / step points closes round the
        globe).
    heights : array_like, km
        Heights above the spherical Earth, at least 4 and at most 2001,
        increasing in equal steps, from 0 to 10000 km. Rays see no plasma
        below the lowest.
    month : int
        Whole number, 1 to 12.
    hour, minute : int
        Universal time, whole numbers 0-23 and 0-59.
    ssn : float
        Sunspot number, 0 to 200.
    foF2_maps : {'ursi', 'ccir'}, optional
        The foF2 coefficients (as plasma).
    field : {'dipole', 'igrf'}, optional
        The main field of the volume and the dip of the layer model: the
        model's eccentric dipole (default) or the IGRF of `year`.
    year : float, optional
        Decimal year of the IGRF, 1900 to 2030, with ``field='igrf'`` only.
    profile : {'text', 'consistent'}, optional
        The model's F2 peak height (as plasma).
    collisions : array_like, optional
        ``[nu1, h1, a1, nu2, h2, a2]``: the collision frequency
        ``nu1 exp(-a1 (h - h1)) + nu2 exp(-a2 (h - h2))`` in s-1 (h in km,
        a in km-1); default ``[3.65e4, 100, 0.148, 30, 140, 0.0183]``, the
        D and E regions' electron-neutral collisions and the F region's
        electron-ion ones.

    Returns
    -------
    xarray.Dataset
        Coordinates ``latitude``, ``longitude``, ``height`` (CF); variables
        ``fp`` (plasma frequency, MHz), ``b_north``, ``b_east``, ``b_down``
        (main field, nT, in the local geocentric frame), each over
        (latitude, longitude, height); ``nu`` (collision frequency, s-1)
        over height; ``collisions``, the profile's six parameters (dimension
        ``collision_term``). The attributes record the call.

    Raises
    ------
    ValueError
        For an input that cannot be used (the Octave function's message),
        and for a volume larger than the memory can hold (MemoryError),
        said before anything is allocated.
    TypeError
        For an input that is no number.

    Examples
    --------
    >>> v = radioprop.plasma_volume(np.arange(35, 56), np.arange(-5, 26), np.arange(0, 501, 4),
    ...                             6, 12, 0, 100)
    >>> v.fp.shape
    (21, 31, 126)
    >>> round(float(v.fp.sel(latitude=45, longitude=10).max()))   # foF2 there, MHz
    8
    """
    options = dict(foF2_maps=foF2_maps, field=field, year=year, profile=profile,
                   collisions=collisions)
    out = _radioprop.plasma_volume(lat, lon, heights, month, hour, minute, ssn, **options)
    return _volume_dataset(out, provenance("plasma_volume", {
        "lat": lat, "lon": lon, "heights": heights, "month": month, "hour": hour,
        "minute": minute, "ssn": ssn, **options}, title=_VOLUME_TITLE,
        references=_VOLUME_REFERENCES))


def _volume_dataset(out: dict[str, Any], attrs: dict[str, Any]) -> xr.Dataset:
    import xarray as xr

    data: dict[str, Any] = {
        "fp": (VOLUME_DIMS, out["fp"], {"long_name": "plasma frequency", "units": "MHz"}),
    }
    for name, long_name in _FIELD.items():
        data[name] = (VOLUME_DIMS, out[name], {"long_name": long_name, "units": "nT"})
    data["nu"] = ("height", out["nu"], {"long_name": "electron collision frequency",
                                        "units": "s-1"})
    data["collisions"] = ("collision_term", out["collisions"],
                          {"long_name": "parameters of the collision-frequency profile",
                           "comment": _COLLISIONS})
    coords = {name: (name, out[key], _axis_attrs(name))
              for name, key in zip(VOLUME_DIMS, ("lat", "lon", "height"))}
    coords["collision_term"] = ("collision_term", list(COLLISION_TERMS))
    return xr.Dataset(data, coords=coords, attrs=attrs)


def _volume_arrays(v: Any) -> dict[str, Any]:
    """The arrays of a volume Dataset, in the cores' order (latitude
    fastest), under the cores' names."""
    import xarray as xr

    if not isinstance(v, xr.Dataset):
        raise TypeError("input 5 (v) must be an xarray Dataset of radioprop.plasma_volume, not "
                        f"{type(v).__name__}")
    arrays: dict[str, Any] = {}
    for key, name in (("lat", "latitude"), ("lon", "longitude"), ("height", "height")):
        if name in v.coords or name in v:
            arrays[key] = v[name].values
    for name in ("fp", *_FIELD):
        if name not in v:
            continue
        a = v[name]
        if set(a.dims) != set(VOLUME_DIMS):
            raise ValueError(f"v.{name} must have the dimensions latitude, longitude and height, "
                             f"not {', '.join(map(str, a.dims)) or 'none'}")
        arrays[name] = np.ravel(a.transpose(*VOLUME_DIMS).values, order="F")
    if "collisions" in v:
        arrays["collisions"] = v["collisions"].values
    return arrays


def pellac_3d(origin: npt.ArrayLike, elevation: npt.ArrayLike, bearing: npt.ArrayLike,
              f: npt.ArrayLike, v: xr.Dataset, *, wave: Wave = "O",
              max_hops: Optional[int] = None, points: bool = False,
              point_spacing: Optional[float] = None, spreading: Optional[bool] = None,
              tolerance: Optional[float] = None,
              threads: Optional[int] = None) -> xr.Dataset:
    """A fan of HF rays in three dimensions through a volume of the ionosphere.

    Haselgrove's equations in spherical coordinates over the spherical
    Earth, with the Appleton-Hartree refractive index of the wave, in
    adaptive steps of group path; specular reflection at the ground, hop
    after hop. One ray per launch, on the library's threads; the results
    equal those of the Octave function to the bit and do not depend on the
    thread count.

    Parameters
    ----------
    origin : array_like
        ``[latitude, longitude]`` in degrees, or ``[latitude, longitude,
        height]`` with the height in km; inside the volume, not within 0.1
        degrees of a pole.
    elevation : array_like, degrees
        Launch elevations above the horizontal.
    bearing : array_like, degrees
        Launch bearings, clockwise from north.
    f : array_like, MHz
        Frequencies. elevation, bearing and f have equal lengths, or length
        1 (used for every ray).
    v : xarray.Dataset
        A volume of `plasma_volume` (or one of its selections that keeps at
        least 4 equally spaced points on each axis).
    wave : {'O', 'X', 'none'}
        The ordinary wave (default), the extraordinary wave, or a plasma
        without field.
    max_hops : int, optional
        Ground contacts traced at most, 1 to 10 (default 10).
    points : bool
        True: the recorded points of each ray as well (dimension ``point``).
    point_spacing : float, optional
        km of group path between recorded points (default 5; 0: every step).
    spreading : bool, optional
        False saves the two neighbouring rays of each ray that the spreading
        loss needs (``loss`` is then NaN). Default True.
    tolerance : float, optional
        Scales every bound of the step control (default 1).
    threads : int, optional
        None or 0: RADIOPROP_THREADS when set, else every core.

    Returns
    -------
    xarray.Dataset
        Dimensions ``ray`` and ``hop`` (1 to the most hops any ray made).
        Coordinates ``elevation``, ``bearing``, ``frequency`` per ray.
        Per ray and hop (NaN after the ray's last hop): ``landing_latitude``,
        ``landing_longitude``, ``ground_range``, ``arrival_bearing``,
        ``arrival_elevation``, ``group_path``, ``phase_path``,
        ``apex_height``, ``apex_latitude``, ``apex_longitude``,
        ``deviation`` (km from the launch great circle, positive to its
        right), ``absorption`` and ``loss`` (dB), ``axial_ratio`` and
        ``tilt`` (the wave's polarisation at the landing). Per ray:
        ``hop_count``, ``steps`` and ``ending``: 'top' (above the volume),
        'volume' (out of its sides, or near a pole), 'hops' (max_hops
        reached), 'steps' (the work bound), 'evanescent' (no such wave at
        the origin) or 'stalled' (no step meets the error bounds). With
        points: ``point_count`` and ``point_latitude``,
        ``point_longitude``, ``point_height``, ``point_group_path``,
        ``point_phase_path``, ``point_absorption`` over (ray, point), NaN
        after each ray's last point.

    Raises
    ------
    ValueError
        For an input that cannot be used (the Octave function's message).
    TypeError
        For an input that is no number, and for a v that is no Dataset.

    Examples
    --------
    >>> v = radioprop.plasma_volume(np.arange(35, 56), np.arange(-5, 26), np.arange(0, 501, 4),
    ...                             6, 12, 0, 100)
    >>> o = radioprop.pellac_3d([45, 10], np.arange(5, 41, 5), 30, 9, v, wave="O")
    >>> x = radioprop.pellac_3d([45, 10], np.arange(5, 41, 5), 30, 9, v, wave="X")
    >>> o.ground_range.dims
    ('ray', 'hop')
    >>> sorted(set(o.ending.values))     # each ray leaves the small volume at last
    ['volume']
    >>> ahead = x.ground_range.sel(hop=1) - o.ground_range.sel(hop=1)   # km
    """
    options = dict(wave=wave, max_hops=max_hops, points=points, point_spacing=point_spacing,
                   spreading=spreading, tolerance=tolerance, threads=threads)
    rays = _radioprop.pellac_3d(origin, elevation, bearing, f, _volume_arrays(v), **options)
    recorded = {"origin": origin, "elevation": elevation, "bearing": bearing, "f": f,
                "v": v.attrs.get("history", "a volume"), **options}
    if threads is None:
        del recorded["threads"]
    return _rays_dataset(rays, points, provenance("pellac_3d", recorded, title=_RAYS_TITLE,
                                                  references=_RAYS_REFERENCES))


def _padded(tables: list[npt.NDArray[np.float64]], columns: int) -> npt.NDArray[np.float64]:
    """(rays, most rows, columns) of per-ray (rows, columns) tables, NaN padded."""
    width = max((len(t) for t in tables), default=0)
    out = np.full((len(tables), width, columns), np.nan)
    for i, t in enumerate(tables):
        out[i, :t.shape[0]] = t
    return out


def _rays_dataset(rays: list[tuple[Any, ...]], points: bool,
                  attrs: dict[str, Any]) -> xr.Dataset:
    import xarray as xr

    hops = [r[4] for r in rays]
    table = _padded(hops, len(_HOPS))
    most = table.shape[1]
    data: dict[str, Any] = {
        name: (("ray", "hop"), table[:, :, c], {"units": u, "long_name": n})
        for c, (name, u, n) in enumerate(_HOPS)}
    data["hop_count"] = ("ray", np.array([len(h) for h in hops], dtype=np.int64),
                         {"long_name": "ground contacts of the ray"})
    data["steps"] = ("ray", np.array([r[6] for r in rays], dtype=np.int64),
                     {"long_name": "integration steps of the ray"})
    data["ending"] = ("ray", np.array([r[5] for r in rays], dtype=str),
                      {"long_name": "why the ray ends: top, volume, hops, steps, evanescent "
                                    "or stalled"})
    if points:
        tracks = [r[3] for r in rays]
        track = _padded(tracks, len(_POINTS))
        for c, (name, u, n) in enumerate(_POINTS):
            data[name] = (("ray", "point"), track[:, :, c], {"units": u, "long_name": n})
        data["point_count"] = ("ray", np.array([len(t) for t in tracks], dtype=np.int64),
                               {"long_name": "recorded points of the ray"})
    launch = np.array([r[:3] for r in rays], dtype=np.float64).reshape(-1, 3)
    coords = {
        "elevation": ("ray", launch[:, 0], {"units": "degree", "long_name": "launch elevation"}),
        "bearing": ("ray", launch[:, 1], {"units": "degree",
                                          "long_name": "launch bearing, clockwise from north"}),
        "frequency": ("ray", launch[:, 2], {"units": "MHz", "long_name": "wave frequency"}),
        "hop": ("hop", np.arange(1, most + 1, dtype=np.int64), {"long_name": "hop number"}),
    }
    return xr.Dataset(data, coords=coords, attrs=attrs)
