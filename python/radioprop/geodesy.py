"""Great circles between two places, for the functions that take a path as
an origin, a bearing and a ground range (plasma, hf_muf).

Places are ``[latitude, longitude]`` in degrees, the package's order (as
hf_predict takes them). The distances are on the sphere of the ray tracer
and the plasma grid, radius 6378.135 km, computed by pyproj's geodesic
solver (Debian's python3-pyproj).
"""

from __future__ import annotations

from typing import Any, NamedTuple

import numpy as np
import numpy.typing as npt

__all__ = ["GreatCircle", "great_circle", "EARTH_RADIUS_KM"]

#: The spherical Earth of plasma and the ray tracer, km.
EARTH_RADIUS_KM = 6378.135


class GreatCircle(NamedTuple):
    """The great circle from one place to another.

    distance      km along the ground
    azimuth       degrees clockwise from north at the start, in [0, 360)
    back_azimuth  degrees clockwise from north at the end, towards the start
    """
    distance: Any
    azimuth: Any
    back_azimuth: Any


def _places(value: npt.ArrayLike, name: str) -> npt.NDArray[np.float64]:
    a = np.asarray(value, dtype=np.float64)
    if a.shape[-1:] != (2,):
        raise ValueError(f"{name} must be [latitude, longitude] in degrees (or an (n, 2) "
                         f"array of them), not of shape {a.shape}")
    if not np.isfinite(a).all() or (np.abs(a[..., 0]) > 90).any():
        raise ValueError(f"{name} must hold finite latitudes in [-90, 90] and longitudes")
    return a


def great_circle(start: npt.ArrayLike, end: npt.ArrayLike, *,
                 radius: float = EARTH_RADIUS_KM) -> GreatCircle:
    """Distance and bearings of the great circle between two places.

    Parameters
    ----------
    start, end : array_like
        ``[latitude, longitude]`` in degrees, or arrays of them (``(..., 2)``,
        broadcast against each other).
    radius : float
        Radius of the sphere in km (default: plasma's and the ray tracer's).

    Returns
    -------
    GreatCircle
        distance (km), azimuth and back_azimuth (degrees), numbers for one
        pair of places and arrays for arrays of them.

    Examples
    --------
    >>> from radioprop.geodesy import great_circle
    >>> g = great_circle([0, 0], [0, 90])
    >>> round(float(g.distance), 3), round(float(g.azimuth), 6)
    (10018.751, 90.0)
    """
    from pyproj import Geod

    a, b = _places(start, "start"), _places(end, "end")
    a, b = np.broadcast_arrays(a, b)
    geod = Geod(a=radius * 1000.0, f=0.0)
    forward, backward, metres = geod.inv(a[..., 1], a[..., 0], b[..., 1], b[..., 0])
    azimuth = np.mod(np.asarray(forward, dtype=np.float64), 360.0)
    back = np.mod(np.asarray(backward, dtype=np.float64), 360.0)
    distance = np.asarray(metres, dtype=np.float64) / 1000.0
    if distance.ndim == 0:
        return GreatCircle(float(distance), float(azimuth), float(back))
    return GreatCircle(distance, azimuth, back)
