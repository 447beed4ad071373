"""radioprop: radio-propagation studies from Python.

plasma   -- climatological ionosphere along a path: plasma frequency (MHz)
            over height and ground range
pellac   -- one HF ray traced hop by hop through such a grid
pellac_fan, pellac_link
         -- fans of rays on several threads; the modes and MUFs of a link
zorvan   -- one-way propagation loss (dB) over terrain through a refracting,
            ducting troposphere
sweep    -- many such calls at once on a Dask cluster, as xarray Datasets

The functions take the inputs of the Octave and MATLAB functions of the same
names, in the same order and units, and give the same values to the bit.
Every input is read as float64 (lists, numpy arrays and numbers alike);
where one value is read it is the first, and arrays are read column-major
(Fortran order), so a plasma grid or a 5 x M terrain table passes as it is.
Counts are truncated toward zero. Input that cannot be used raises
ValueError with the message of the Octave function, running out of memory
MemoryError. The cores run with the GIL released, so Python threads can run
calls at once; Ctrl-C stops a long call with KeyboardInterrupt.
"""

import importlib
from collections import namedtuple
from dataclasses import dataclass

import numpy as np

from . import _radioprop
from .hf import hf_predict  # noqa: E402,F401

__all__ = ["plasma", "pellac", "zorvan", "pellac_fan", "pellac_link", "Ray", "FanRay",
           "LinkMode", "Link", "sweep"]


def plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh):
    """Plasma frequency (MHz) along one great-circle path.

    Inputs (first value of each):
      lon0, lat0  degrees  east longitude and latitude of the path origin
      az          degrees  bearing of the path, clockwise from north
      R           -        sunspot number
      month       -        1 to 12
      hour, minute h, min  universal time
      dh          km       height step between rows
      dr          km       ground-range step between columns
      nr          -        number of columns (ground ranges)
      nh          -        number of rows (heights), at most 2001

    Returns an (nh, nr) float64 array: g[i, j] is the plasma frequency at
    height i*dh km and ground range j*dr km from the origin.

    Example:
      >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300)
      >>> g.shape
      (300, 200)
    """
    return _radioprop.plasma(lon0, lat0, az, R, month, hour, minute, dh, dr, nr, nh)


Ray = namedtuple("Ray", ["k", "group", "phase", "loss", "range", "height"])
Ray.__doc__ = """One traced ray: k points (int) and five arrays of k values each.

group   km  group path of each point
phase   km  phase path (0 when f < 0)
loss    dB  spreading loss (0 when f < 0)
range   km  ground range
height  km  height; exactly 0 at each ground contact
"""


def pellac(hs, elev, f, dh, dr, nr, nh, grid):
    """One HF ray traced hop by hop through a plasma-frequency grid.

    Inputs:
      hs     km       start height of the ray above the ground
      elev   degrees  launch elevation above the horizontal
      f      MHz      wave frequency; negative: no phase path and loss
      dh, dr km       height and range steps of the grid
      nr     -        number of grid columns, at least 4
      nh     -        number of grid rows, at least 6
      grid   MHz      nh x nr plasma frequency, as plasma() returns it
                      (read column-major)

    Returns Ray(k, group, phase, loss, range, height). The ray starts at
    ground range 0 and ends at the top of the grid, at its far edge or at
    the 10th ground contact.

    Example:
      >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 2, 10, 200, 300)
      >>> r = radioprop.pellac(0, 20, 10, 2, 10, 200, 300, g)
      >>> k, group, phase, loss, rng, height = r
      >>> r.range[-1]        # km
    """
    return Ray(*_radioprop.pellac(hs, elev, f, dh, dr, nr, nh, grid))


def zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc, *, threads=None):
    """One-way propagation loss (dB) over terrain on a range-height grid.

    Inputs:
      ht       m        transmitting antenna height on the terrain datum
      pol      -        1 horizontal, 2 vertical
      f        MHz      carrier frequency (wavelength 300/f m)
      M        -        number of terrain points, at least 2
      terrain  -        5 x M, one column per point in increasing range:
                        range (m), height (m), conductivity (S/m),
                        relative permittivity, rms roughness (m)
      K        -        number of refractivity levels, at least 2
      levh     m        evaporation-duct height (0: none), then the heights
                        of levels 2 to K
      levm     M-units  modified refractivity at each level
      xmax     m        range of the last row
      zmax     m        height of the last column
      Nr, Nc   -        rows (ranges) and columns (heights), at least 2
      threads  -        threads of the march; None: RADIOPROP_THREADS when
                        set, else every core. The result does not depend on it.

    Returns an (Nr, Nc) float64 array: L[j, i] at range j*xmax/(Nr-1) and
    height i*zmax/(Nc-1); 260 on and below the ground.

    Example (60 km of sea, standard atmosphere):
      >>> terrain = [[0, 60000], [0, 0], [4, 4], [70, 70], [0, 0]]
      >>> L = radioprop.zorvan(10, 1, 10000, 2, terrain, 2, [20, 1000],
      ...                      [330, 448], 60000, 50, 121, 51)
      >>> L.shape
      (121, 51)
    """
    return _radioprop.zorvan(ht, pol, f, M, terrain, K, levh, levm, xmax, zmax, Nr, Nc,
                             threads=threads)


@dataclass
class FanRay:
    """One ray of a fan.

    elevation, frequency   degrees, MHz: the launch
    group, phase, loss, range, height
                           the recorded points (as pellac's), km and dB
    hops                   (H, 6) array, one row per ground contact: ground
                           range, group path, phase path, loss, and the height
                           and ground range of the highest point of the hop
    ending                 'top', 'edge' or 'hops'
    """
    elevation: float
    frequency: float
    group: np.ndarray
    phase: np.ndarray
    loss: np.ndarray
    range: np.ndarray
    height: np.ndarray
    hops: np.ndarray
    ending: str


@dataclass
class LinkMode:
    """One propagation mode of a link.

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
    range: np.ndarray
    height: np.ndarray


Link = namedtuple("Link", ["modes", "muf"])
Link.__doc__ = """The modes of a link (a list of LinkMode, by frequency, hop count and
elevation) and, per hop count asked for, its MUF in MHz (an array; NaN where
no listed frequency has a mode)."""


def pellac_fan(hs, elev, f, dh, dr, grid, *, mode="precise", threads=None, max_hops=10,
               points=True):
    """A fan of HF rays through a plasma-frequency grid, on several threads.

    Inputs:
      hs       km       start height, from 0 up to the grid top
      elev     degrees  launch elevations, -90 to 90 (a vector)
      f        MHz      frequencies above 0 (a vector); elev and f have the
                        same length, or one of them a single value
      dh, dr   km       height and range steps of the grid
      grid     MHz      (nh, nr) plasma frequency as plasma() returns it,
                        at least 6 x 4; its shape gives nh and nr
    Keywords:
      mode      'precise' (error control on every state value, exact ground
                contacts) or 'prescribed' (pellac's stepping: the points equal
                pellac's to the bit)
      threads   None: RADIOPROP_THREADS when set, else every core; the
                result does not depend on it
      max_hops  ground contacts traced at most, 1 to 10
      points    False: only the hop records, for speed

    Returns a list of FanRay, one per launch.

    Example:
      >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600)
      >>> rays = radioprop.pellac_fan(0, np.arange(1, 60.5, 0.5), 10, 1, 5, g)
      >>> [r.hops[0, 0] for r in rays if len(r.hops)]   # first-hop ranges, km
    """
    return [FanRay(*r) for r in _radioprop.pellac_fan(
        hs, elev, f, dh, dr, grid, mode=mode, threads=threads, max_hops=max_hops,
        points=points)]


def pellac_link(hs, D, f, dh, dr, grid, *, mode="precise", threads=None, max_hops=10,
                points=True, hops=(1, 2, 3), elevations=None, tolerance=None, muf=True):
    """The HF propagation modes from the start point to ground range D.

    For each frequency and each hop count, every ray that lands at D after
    that many hops: a fan over the launch elevations, each sign change of
    (landing range - D) refined on elevation to the tolerance, the ray
    traced once more with its points.

    Inputs:
      hs, dh, dr, grid   as in pellac_fan
      D       km    ground range of the receiver, above 0, at most (nr - 1) dr
      f       MHz   frequencies above 0 (a vector)
    Keywords: mode, threads, max_hops, points as in pellac_fan, and
      hops        hop counts sought, whole numbers 1 to max_hops
      elevations  launch elevations scanned, increasing, degrees
                  (None: 0.5 to 89.5 in steps of 0.25)
      tolerance   km, landing within this of D (None: 1e-3)
      muf         False skips the search for the MUF (Link.muf is empty)

    Returns Link(modes, muf): a list of LinkMode and the MUF of each hop
    count in MHz, refined to 0.01 MHz above the highest listed frequency
    that has a mode.

    Example (an oblique ionogram of a 1500 km path):
      >>> g = radioprop.plasma(0, 45, 90, 100, 6, 12, 0, 1, 5, 400, 600)
      >>> modes, muf = radioprop.pellac_link(0, 1500, np.arange(2, 30, 0.1), 1, 5, g)
      >>> plt.plot([m.frequency for m in modes], [m.group for m in modes], ".")
    """
    modes, mufs = _radioprop.pellac_link(
        hs, D, f, dh, dr, grid, mode=mode, threads=threads, max_hops=max_hops, points=points,
        hops=hops, elevations=elevations, tolerance=tolerance, muf=muf)
    return Link([LinkMode(*m) for m in modes], mufs)


def __getattr__(name):
    # The sweeps import Dask and xarray: only when asked for.
    if name == "sweep":
        return importlib.import_module(".sweep", __name__)
    raise AttributeError(f"module 'radioprop' has no attribute {name!r}")
