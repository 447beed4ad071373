"""radioprop: radio-propagation studies from Python.

plasma   -- climatological ionosphere along a path: plasma frequency (MHz)
            over height and ground range
pellac   -- one HF ray traced hop by hop through such a grid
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

from . import _radioprop

__all__ = ["plasma", "pellac", "zorvan", "Ray", "sweep"]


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


def __getattr__(name):
    # The sweeps import Dask and xarray: only when asked for.
    if name == "sweep":
        return importlib.import_module(".sweep", __name__)
    raise AttributeError(f"module 'radioprop' has no attribute {name!r}")
