"""radioprop: radio-propagation studies from Python.

The functions and modules::

    plasma   -- climatological ionosphere along a path: plasma frequency (MHz)
                over height and ground range
    pellac   -- one HF ray traced hop by hop through such a grid
    pellac_fan, pellac_link
             -- fans of rays on several threads; the modes and MUFs of a link
    zorvan   -- one-way propagation loss (dB) over terrain through a refracting,
                ducting troposphere
    plasma_volume, pellac_3d
             -- the ionosphere on a latitude x longitude x height grid with the
                Earth's field; O and X rays in three dimensions through it
    hf_predict
             -- HF field strength, SNR, MUF and LUF of links, whole tables at once
    great_circle
             -- distance and bearing between two places (for plasma, hf_muf)
    sweep    -- many such calls at once on a Dask cluster, as xarray Datasets
    plot     -- matplotlib pictures of grids, rays, coverage and ionograms

A place is [latitude, longitude] in degrees wherever the package takes one
whole (hf_predict, great_circle, the ends of a sweep's path); plasma keeps
the Octave function's (lon0, lat0, ...) inputs, named so that keywords say
which is which. The functions take the inputs of the Octave and MATLAB
functions of the same names, in the same order and units, and give the
same values to the bit; every input can also be given by its keyword. Every input is read as float64
(lists, numpy arrays and numbers alike); arrays are read column-major
(Fortran order), so a plasma grid or a 5 x M terrain table passes as it is.
Where one value is read, an array of several values is a ValueError, never a
silent first element: many launches are one pellac_fan call, many paths,
hours or radials one sweep. Counts are truncated toward zero. Input that
cannot be used raises ValueError with the message of the Octave function,
an input that is no number at all (text, None, bool, complex) TypeError
naming the parameter, running out of memory MemoryError. The cores run with the GIL released, so
Python threads can run calls at once; Ctrl-C stops a long call with
KeyboardInterrupt.
"""

from __future__ import annotations

import importlib
from dataclasses import dataclass
from types import ModuleType
from typing import TYPE_CHECKING, Any, Literal, NamedTuple, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _radioprop
from ._version import __version__
from .geodesy import great_circle
from .hf import hf_predict
from .rays_3d import pellac_3d, plasma_volume

if TYPE_CHECKING:
    from . import plot, sweep

__all__ = ["plasma", "pellac", "zorvan", "pellac_fan", "pellac_link", "hf_predict",
           "plasma_volume", "pellac_3d",
           "great_circle", "Ray",
           "FanRay", "LinkMode", "Link", "sweep", "plot", "__version__"]

#: One value: a Python or numpy number (a one-element array is read too).
Number = Union[float, int, np.number[Any], np.bool_]
#: float64 results of the cores.
Array = npt.NDArray[np.float64]
#: The ionospheric model's options.
FoF2Maps = Literal["ursi", "ccir"]
Field = Literal["dipole", "igrf"]
Profile = Literal["text", "consistent"]
#: How pellac_fan and pellac_link step a ray.
Mode = Literal["precise", "prescribed"]

# What to use instead of an array where one value is read.
_MANY_PLASMA = ("for several values call plasma once per value, or use "
                "radioprop.sweep.hf_muf (paths, months, hours, sunspot numbers)")
_MANY_PELLAC = ("for several launches use radioprop.pellac_fan (elevations and "
                "frequencies as vectors)")
_MANY_STARTS = "for several start heights call pellac_fan once per height"
_MANY_LINKS = ("for several links call pellac_link once per link, or use "
               "radioprop.sweep.hf_muf (many paths)")
_MANY_ZORVAN = ("for several values call zorvan once per value, or use "
                "radioprop.sweep.coverage (many radials)")


def _one_value(k: int, name: str, value: Any, instead: str) -> None:
    """An input read as one value must hold at most one: otherwise ValueError
    naming input k, what it holds and what to use instead."""
    if type(value) is float or type(value) is int:
        return
    try:
        a = np.asarray(value)
    except (ValueError, TypeError):
        return  # ragged or odd: the core's reader names it
    if a.size > 1:
        raise ValueError(f"input {k} ({name}) must be a single number, not an array of "
                         f"shape {a.shape} ({a.size} values); {instead}")


def _one_values(instead: str, values: Sequence[tuple[int, str, Any]]) -> None:
    for k, name, value in values:
        _one_value(k, name, value, instead)


def plasma(lon0: Number, lat0: Number, azimuth: Number, ssn: Number, month: Number,
           hour: Number, minute: Number, dh: Number, dr: Number, nr: Number,
           nh: Number, *, foF2_maps: Optional[FoF2Maps] = None, field: Optional[Field] = None,
           year: Optional[Number] = None, profile: Optional[Profile] = None) -> Array:
    """Plasma frequency (MHz) along one great-circle path.

    Each input is one number; the Octave name is in brackets where it differs.

    Parameters
    ----------
    lon0, lat0 : degrees
        East longitude and latitude of the path origin.
    azimuth : degrees
        Bearing of the path, clockwise from north [az].
    ssn : float
        Sunspot number [R], 0 to 200.
    month : int
        Whole number, 1 to 12.
    hour, minute : h, min
        Universal time, whole numbers 0-23 and 0-59.
    dh : km
        Height step between rows, above 0; the top row (nh - 1) * dh at most
        10000 km.
    dr : km
        Ground-range step between columns, 0 or more; the path (nr - 1) * dr
        at most 40074 km (once around the Earth).
    nr : int
        Number of columns (ground ranges).
    nh : int
        Number of rows (heights), at most 2001.
    foF2_maps : {'ursi', 'ccir'}, optional
        The foF2 coefficients: URSI-88 (default) or CCIR (as ITU-R P.533 and
        P.1239 use them).
    field : {'dipole', 'igrf'}, optional
        The magnetic dip from an eccentric dipole (default) or from the
        IGRF-14 main field at 300 km (needs year).
    year : float, optional
        Decimal year of the field, 1900 to 2030.
    profile : {'text', 'consistent'}, optional
        'text' (default), or 'consistent': the F2 peak height set so that the
        ray-traced one-hop MUF at 3000 km over foF2 is the maps' M(3000)F2
        (see help plasma).

    Returns
    -------
    (nh, nr) float64 array: g[i, j] is the plasma frequency at height i*dh km
    and ground range j*dr km from the origin.

    Raises
    ------
    ValueError
        For an input that cannot be used, and for an array of several values
        (for many hours or months use radioprop.sweep.hf_muf).

    Examples
    --------
    >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300)
    >>> g.shape
    (300, 200)
    >>> g = radioprop.plasma(lon0=0, lat0=45, azimuth=90, ssn=100, month=6, hour=12,
    ...                      minute=0, dh=2, dr=10, nr=200, nh=300)
    """
    _one_values(_MANY_PLASMA, [(1, "lon0", lon0), (2, "lat0", lat0), (3, "azimuth", azimuth),
                               (4, "ssn", ssn), (5, "month", month), (6, "hour", hour),
                               (7, "minute", minute), (8, "dh", dh), (9, "dr", dr),
                               (10, "nr", nr), (11, "nh", nh)])
    result: Array = _radioprop.plasma(lon0, lat0, azimuth, ssn, month, hour, minute, dh, dr,
                                      nr, nh, foF2_maps=foF2_maps, field=field, year=year,
                                      profile=profile)
    return result


class Ray(NamedTuple):
    """One traced ray: k points and five arrays of k values each.

    k       -   number of recorded points
    group   km  group path of each point
    phase   km  phase path (0 when f < 0)
    loss    dB  spreading loss (0 when f < 0)
    range   km  ground range
    height  km  height; exactly 0 at each ground contact
    """
    k: int
    group: Array
    phase: Array
    loss: Array
    range: Array
    height: Array


def pellac(hs: Number, elev: Number, f: Number, dh: Number, dr: Number, nr: Number,
           nh: Number, grid: npt.ArrayLike) -> Ray:
    """One HF ray traced hop by hop through a plasma-frequency grid.

    Each input but the grid is one number.

    Parameters
    ----------
    hs : km
        Start height of the ray above the ground, from 0 up to below the grid
        top (nh - 2) * dh - 10.
    elev : degrees
        Launch elevation above the horizontal (several: radioprop.pellac_fan).
    f : MHz
        Wave frequency, 0 (a ray of NaN values) or of magnitude 1 to 1e6;
        negative: no phase path and loss.
    dh, dr : km
        Height and range steps of the grid, at least 0.001; the grid top at
        most 63781.35 km (ten Earth radii), its far edge (nr - 1) * dr at
        most the Earth's circumference.
    nr : int
        Number of grid columns, at least 4.
    nh : int
        Number of grid rows, at least 6.
    grid : array, MHz
        nh x nr plasma frequency, as plasma() returns it (read column-major).

    Returns
    -------
    Ray(k, group, phase, loss, range, height). The ray starts at ground range
    0 and ends at the top of the grid, at its far edge or at the 10th ground
    contact.

    Examples
    --------
    >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300)
    >>> r = radioprop.pellac(0, 20, 10, 2, 10, 200, 300, g)
    >>> k, group, phase, loss, rng, height = r
    >>> r.range[-1]        # km
    """
    _one_values(_MANY_PELLAC, [(1, "hs", hs), (2, "elev", elev), (3, "f", f), (4, "dh", dh),
                               (5, "dr", dr), (6, "nr", nr), (7, "nh", nh)])
    return Ray(*_radioprop.pellac(hs, elev, f, dh, dr, nr, nh, grid))


def zorvan(ht: Number, pol: Number, f: Number, m: Number, terrain: npt.ArrayLike, k: Number,
           levh: npt.ArrayLike, levm: npt.ArrayLike, xmax: Number, zmax: Number, nr: Number,
           nc: Number, *, threads: Optional[int] = None) -> Array:
    """One-way propagation loss (dB) over terrain on a range-height grid.

    The Octave name is in brackets where it differs.

    Parameters
    ----------
    ht : m
        Transmitting antenna height on the terrain datum.
    pol : int
        1 horizontal, 2 vertical (truncated toward zero; other values are
        errors).
    f : MHz
        Carrier frequency (wavelength 300/f m), 1 MHz to 100 GHz.
    m : int
        Number of terrain points, at least 2 [M].
    terrain : array
        5 x m (or the same 5*m values as a vector), one column per point in
        increasing range: range (m), height (m), conductivity (S/m), relative
        permittivity, rms roughness (m).
    k : int
        Number of refractivity levels, at least 2 [K].
    levh : array, m
        k values: the evaporation-duct height (0: none), then the heights of
        levels 2 to k, increasing from level 1 at 0 m.
    levm : array, M-units
        k values: the modified refractivity at each level.
    xmax : m
        Range of the last row, at most 20037508 m (half the circumference).
    zmax : m
        Height of the last column, at most 50000 m.
    nr, nc : int
        Rows (ranges) and columns (heights), at least 2 [Nr, Nc].
    threads : int or None
        Threads of the march; None: RADIOPROP_THREADS when set, else one
        for each core that other work leaves free at the start of the call.
        The result does not depend on it.

    Returns
    -------
    (nr, nc) float64 array: L[j, i] at range j*xmax/(nr-1) and height
    i*zmax/(nc-1); 260 on and below the ground.

    Examples
    --------
    60 km of sea, standard atmosphere:

    >>> terrain = [[0, 60000], [0, 0], [4, 4], [70, 70], [0, 0]]
    >>> L = radioprop.zorvan(10, 1, 10000, 2, terrain, 2, [20, 1000],
    ...                      [330, 448], 60000, 50, 121, 51)
    >>> L.shape
    (121, 51)
    """
    _one_values(_MANY_ZORVAN, [(1, "ht", ht), (2, "pol", pol), (3, "f", f), (4, "m", m),
                               (6, "k", k), (9, "xmax", xmax), (10, "zmax", zmax),
                               (11, "nr", nr), (12, "nc", nc)])
    result: Array = _radioprop.zorvan(ht, pol, f, m, terrain, k, levh, levm, xmax, zmax, nr,
                                      nc, threads=threads)
    return result


@dataclass
class FanRay:
    """One ray of a fan.

    Fields::

        elevation, frequency   degrees, MHz: the launch
        group, phase, loss, range, height
                               the recorded points (as pellac's), km and dB
        hops                   (H, 6) array, one row per ground contact: ground
                               range, group path, phase path, loss, and the height
                               and ground range of the highest point of the hop
        ending                 'top', 'edge', 'hops' or 'steps' (the work bound
                               of 1,000,000 steps a ray, with the points so far)
    """
    elevation: float
    frequency: float
    group: Array
    phase: Array
    loss: Array
    range: Array
    height: Array
    hops: Array
    ending: str


@dataclass
class LinkMode:
    """One propagation mode of a link.

    Fields::

        frequency, hops, elevation  MHz, hop count, launch elevation (degrees)
        group, phase, loss          group path (km), phase path (km) and
                                    spreading loss (dB) at the landing
        apex                        highest height of the ray, km
        ray                         'low' (landing range falls as the elevation
                                    rises) or 'high'
        range, height               the points of the ray (empty without points)
    """
    frequency: float
    hops: int
    elevation: float
    group: float
    phase: float
    loss: float
    apex: float
    ray: str
    range: Array
    height: Array


class _LinkFields(NamedTuple):
    modes: list[LinkMode]
    muf: Array


class Link(_LinkFields):
    """The modes of a link (a list of LinkMode, by frequency, hop count and
    elevation) and, per hop count asked for, its MUF in MHz (an array; NaN
    where no listed frequency has a mode). Unpacks as (modes, muf); the MUF
    of each layer, per hop count, is in muf_e and muf_f (MHz, NaN where the
    layer has no mode; muf is the higher)."""
    muf_e: Array
    muf_f: Array


def _fan_keywords(mode: Any, **flags: Any) -> None:
    """The keywords the extension takes as a text and as truth values:
    otherwise a ValueError here, not the extension's signature."""
    if not isinstance(mode, str):
        raise ValueError(f"mode must be 'precise' or 'prescribed', not {mode!r}")
    for name, value in flags.items():
        if not isinstance(value, (bool, np.bool_)):
            raise ValueError(f"{name} must be True or False, not {value!r}")


def pellac_fan(hs: Number, elev: npt.ArrayLike, f: npt.ArrayLike, dh: Number, dr: Number,
               grid: npt.ArrayLike, *, mode: Mode = "precise", threads: Optional[int] = None,
               max_hops: int = 10, points: bool = True) -> list[FanRay]:
    """A fan of HF rays through a plasma-frequency grid, on several threads.

    Parameters
    ----------
    hs : km
        Start height, from 0 up to the grid top.
    elev : degrees
        Launch elevations, -90 to 90 (a vector).
    f : MHz
        Frequencies above 0 (a vector); elev and f have the same length, or
        one of them a single value.
    dh, dr : km
        Height and range steps of the grid.
    grid : array, MHz
        (nh, nr) plasma frequency as plasma() returns it, at least 6 x 4;
        its shape gives nh and nr.
    mode : str
        'precise' (error control on every state value, exact ground
        contacts) or 'prescribed' (pellac's stepping: the points equal
        pellac's to the bit).
    threads : int or None
        None: RADIOPROP_THREADS when set, else every core; the result does
        not depend on it.
    max_hops : int
        Ground contacts traced at most, 1 to 10.
    points : bool
        False: only the hop records, for speed.

    Returns
    -------
    A list of FanRay, one per launch.

    Examples
    --------
    >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600)
    >>> rays = radioprop.pellac_fan(0, np.arange(1, 60.5, 0.5), 10, 1, 5, g)
    >>> [r.hops[0, 0] for r in rays if len(r.hops)]   # first-hop ranges, km
    """
    _one_value(1, "hs", hs, _MANY_STARTS)
    _fan_keywords(mode, points=points)
    return [FanRay(*r) for r in _radioprop.pellac_fan(
        hs, elev, f, dh, dr, grid, mode=mode, threads=threads, max_hops=max_hops,
        points=points)]


def pellac_link(hs: Number, D: Number, f: npt.ArrayLike, dh: Number, dr: Number,
                grid: npt.ArrayLike, *, mode: Mode = "precise", threads: Optional[int] = None,
                max_hops: int = 10, points: bool = True, hops: npt.ArrayLike = (1, 2, 3),
                elevations: Optional[npt.ArrayLike] = None, tolerance: Optional[float] = None,
                muf: bool = True) -> Link:
    """The HF propagation modes from the start point to ground range D.

    For each frequency and each hop count, every ray that lands at D after
    that many hops: a fan over the launch elevations, each sign change of
    (landing range - D) refined on elevation to the tolerance, the ray
    traced once more with its points.

    Parameters
    ----------
    hs, dh, dr, grid
        As in pellac_fan.
    D : km
        Ground range of the receiver, above 0, at most (nr - 1) dr.
    f : MHz
        Frequencies above 0 (a vector).
    mode, threads, max_hops, points
        As in pellac_fan.
    hops : sequence of int
        Hop counts sought, whole numbers 1 to max_hops.
    elevations : array or None
        Launch elevations scanned, increasing, degrees (None: 0.5 to 89.5 in
        steps of 0.25).
    tolerance : km or None
        Landing within this of D (None: 1e-3).
    muf : bool
        False skips the search for the MUF (Link.muf is empty).

    Returns
    -------
    Link(modes, muf): a list of LinkMode and the MUF of each hop count in
    MHz, refined to 0.01 MHz above the highest listed frequency that has a
    mode; Link.muf_e and Link.muf_f hold each layer's (E: rays turning below
    130 km).

    Examples
    --------
    An oblique ionogram of a 1500 km path:

    >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600)
    >>> modes, muf = radioprop.pellac_link(0, 1500, np.arange(2, 30, 0.1), 1, 5, g)
    >>> radioprop.plot.ionogram(modes, muf, hops=(1, 2, 3))
    """
    _one_values(_MANY_LINKS, [(1, "hs", hs), (2, "D", D)])
    _fan_keywords(mode, points=points, muf=muf)
    modes, mufs, muf_e, muf_f = _radioprop.pellac_link(
        hs, D, f, dh, dr, grid, mode=mode, threads=threads, max_hops=max_hops, points=points,
        hops=hops, elevations=elevations, tolerance=tolerance, muf=muf)
    link = Link([LinkMode(*m) for m in modes], mufs)
    link.muf_e, link.muf_f = muf_e, muf_f
    return link


def __getattr__(name: str) -> ModuleType:
    # The sweeps import Dask and xarray, the pictures matplotlib: only when asked for.
    if name in ("sweep", "plot"):
        return importlib.import_module("." + name, __name__)
    raise AttributeError(f"module 'radioprop' has no attribute {name!r}")
